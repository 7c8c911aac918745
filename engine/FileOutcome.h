#pragma once

#include "DownloadOutcome.h"
#include "PartFile.h"
#include "ReadResult.h"
#include "ReplyFault.h"
#include "TransferResult.h"

#include <QtGlobal>

// How one file's transfer, or one folder's copy of it, ended, and how the
// transfer's own results turn into that.
struct FileOutcome : DownloadOutcome::Ending
{
    // Failed until a step says otherwise.
    FileOutcome() { result = DownloadOutcome::Failed; }

    static FileOutcome of(DownloadOutcome::Result result,
                          DownloadOutcome::Reason reason = DownloadOutcome::NoReason)
    {
        FileOutcome outcome;
        outcome.result = result;
        outcome.reason = reason;
        return outcome;
    }
    static FileOutcome failed(DownloadOutcome::Reason reason, qint64 detail = 0)
    {
        FileOutcome outcome;
        outcome.reason = reason;
        outcome.detail = detail;
        return outcome;
    }
    // A local file step that failed with errno error.
    static FileOutcome local(int error);

    // What the transfer learnt besides how it ended, for its outcome.
    struct Facts
    {
        int status = 0;         // the reply's status
        qint64 size = -1;       // the recording's size, or -1
        qint64 replyLength = 0; // the reply's Content-Length
        ReplyFault unreadable = ReplyFault::None;
    };
    // The outcome of a transfer that ended so, with its lead part's error.
    static FileOutcome ofTransfer(TransferResult transferred, const PartFile& part,
                                  const Facts& facts);
    // How a body read that ended so ends the transfer, with the lead's
    // refusal.
    static TransferResult ofBody(ReadResult read, PartFile::Refusal refusal);
    // A transfer that ended so lost the camera: it went silent, broke the
    // connection or could not be reached.
    static bool lostTheCamera(TransferResult transferred);
};
