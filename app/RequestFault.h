#pragma once

#include <QString>

// Why a camera request did not do its work, kept as data so that a message
// about it can be worded again in the other language.
struct RequestFault
{
    enum Kind
    {
        NoAnswer,         // nothing complete came back
        ErrorStatus,      // a status outside 2xx
        UnexpectedAnswer, // a reply other than the one the request expects
        NotSent,          // not asked: the camera had stopped answering
        RefusedName,      // not asked: a name no request may carry
    };

    Kind kind = NoAnswer;
    // ErrorStatus: the status code.
    int status = 0;
    // UnexpectedAnswer: the answer as a message quotes it.
    QString answer;
};
