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
    // The most bytes of an unexpected answer that a message quotes.
    static constexpr int QuotedBytes = 40;

    // ok and status as the request thread reports them: an answer is a
    // complete reply with a 2xx status.
    static Kind kind(bool ok, int status);
    // Exactly the success text, byte for byte and no byte more (a zero byte
    // and whatever follows it included).
    static bool isSuccess(const QByteArray& body);
    // An unexpected answer as a message quotes it, every byte shown: line
    // ends, tabs and zero bytes as \r \n \t \0, a quote and a backslash
    // escaped, any other control byte or byte that is no UTF-8 character as
    // \xNN. At most QuotedBytes bytes of the answer (cut on a character
    // boundary, "…" added), so that an answer that only begins like the
    // success reply never reads as it.
    static QString quoted(const QByteArray& body);
};
