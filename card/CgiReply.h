#pragma once

#include <QByteArray>
#include <QString>

// What a reply of the camera's CGI interface amounts to, before the window
// reads its text: a reply that did not arrive, or came with an error status,
// is never taken for an answer.
class CgiReply
{
public:
    enum Kind
    {
        Answer,      // the body is the camera's answer
        NoAnswer,    // nothing complete came back (refused, silent, cut)
        ErrorStatus, // a status outside 2xx
    };

    // The whole body of the camera's answer to delete, delete all and format.
    static constexpr char SuccessText[] = "Success\r\n";
    // The most of an unexpected answer that a message quotes.
    static constexpr int QuotedBytes = 40;

    // ok and status as the request thread reports them: an answer is a
    // complete reply with a 2xx status.
    static Kind kind(bool ok, int status);
    // Exactly the success text, byte for byte and no byte more (a zero byte
    // and whatever follows it included).
    static bool isSuccess(const QByteArray& body);
    // The first line of an unexpected answer as a message may quote it:
    // control bytes dropped, at most QuotedBytes bytes (cut on a character
    // boundary, "…" added).
    static QString quoted(const QByteArray& body);
};
