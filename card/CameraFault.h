#pragma once

#include "ReplyFault.h"

#include <QByteArray>

// Why a camera request did not do its work, as a value: what the camera did
// (or failed to do), never how a window words it.
struct CameraFault
{
    enum Kind
    {
        None,             // the request did its work
        NoConnection,     // no connection was made (refused, no route)
        TimedOut,         // the camera said nothing within the time limit
        CutReply,         // the reply broke off
        UnreadableReply,  // a reply came but does not parse (see reply)
        ErrorStatus,      // a complete reply with a status outside 2xx
        UnexpectedAnswer, // a complete 2xx reply other than the one expected
        NotSent,          // not asked: the camera had stopped answering
        RefusedName,      // not asked: a name no request may carry
    };
    // What an UnexpectedAnswer should have been.
    enum Awaited
    {
        SuccessReply, // the success text of delete all and format
        FileCount,    // the count reply
        FileList,     // the list reply
    };

    Kind kind = None;
    // ErrorStatus: the status code.
    int status = 0;
    // UnexpectedAnswer: the body as it came, and what it was taken for.
    QByteArray answer;
    Awaited awaited = SuccessReply;
    // UnreadableReply: the rule the reply broke.
    ReplyFault reply = ReplyFault::None;

    bool ok() const { return kind == None; }
    // Nothing came back: no connection, silence or a reply broken off. A
    // reply that came but does not parse is the camera's fault, not a lost
    // camera.
    bool noAnswer() const { return kind == NoConnection || kind == TimedOut || kind == CutReply; }
};
