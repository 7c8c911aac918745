/*
 * Builds two rule sets, each on top of the header's defaults (limits 0, switches false), so a
 * switch not set here is off.
 */
#include "ReplyRules.h"

ReplyRules ReplyRules::client()
{
    ReplyRules rules;
    rules.headerLineLimit = ClientHeaderLineBytes;
    rules.headerBlockLimit = ClientHeaderBlockBytes;
    rules.statusFailsAtOnce = true;
    rules.largestLength = ClientLargestLength;
    rules.largestChunk = ClientLargestChunk;
    rules.chunkLineLimit = ClientChunkLineBytes;
    rules.blockBytes = ClientBlockBytes;
    return rules;
}

ReplyRules ReplyRules::download()
{
    ReplyRules rules;
    rules.headerLineLimit = DownloadHeaderBytes;
    // The same 65536 bytes bound one line and the whole block, so a single line may use up all of
    // the header.
    rules.headerBlockLimit = DownloadHeaderBytes;
    rules.bareLineFeed = true;
    rules.zeroByteFails = true;
    rules.looseStatusLine = true;
    rules.namesAnyCase = true;
    rules.colonAlone = true;
    rules.largestLength = DownloadLargest;
    rules.codingList = true;
    rules.chunksIgnoreLength = true;
    rules.largestChunk = DownloadLargest;
    rules.chunkLineLimit = DownloadChunkLineBytes;
    rules.looseChunkLine = true;
    rules.strictChunks = true;
    rules.blockBytes = DownloadBlockBytes;
    return rules;
}
