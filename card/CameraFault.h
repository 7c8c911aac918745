#pragma once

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
        CutReply,         // the reply broke off or could not be read
        ErrorStatus,      // a complete reply with a status outside 2xx
        UnexpectedAnswer, // a complete 2xx reply other than the one expected
        NotSent,          // not asked: the camera had stopped answering
        RefusedName,      // not asked: a name no request may carry
    };

    Kind kind = None;
    // ErrorStatus: the status code.
    int status = 0;
    // UnexpectedAnswer: the body as it came.
    QByteArray answer;

    bool ok() const { return kind == None; }
    // Nothing complete came back: no connection, silence or a broken reply.
    bool noAnswer() const { return kind == NoConnection || kind == TimedOut || kind == CutReply; }
};
