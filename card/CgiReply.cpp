/*
 * Sorts a camera reply into answer, error status or no answer, tests an answer for the success
 * text, and renders an unexpected one for a message. quoted() walks the body once, letting
 * characterBytes() pass whole printable UTF-8 characters and sending each remaining byte through
 * escapedByte().
 */
#include "CgiReply.h"

#include <QString>
#include <QVector>

namespace {
constexpr int FirstSuccessStatus = 200;
constexpr int LastSuccessStatus = 299;
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned char FirstNonAscii = 0x80;
// UTF-8 lead bytes of two, three and four byte characters start here.
constexpr unsigned char LeadOfTwo = 0xC0;
constexpr unsigned char LeadOfThree = 0xE0;
constexpr unsigned char LeadOfFour = 0xF0;
constexpr int HexDigits = 2;
constexpr int HexBase = 16;

// Bytes of the printable UTF-8 character that starts at at, or 0 when none
// does.
int characterBytes(const QByteArray& body, int at)
{
    const auto lead = static_cast<unsigned char>(body.at(at));
    // Tested from the highest lead down, since each range is open upwards. A continuation byte
    // (0x80 to 0xBF) gives 0; a lead above the valid range counts as four and is rejected by the
    // decoding.
    const int bytes = lead >= LeadOfFour ? 4 : lead >= LeadOfThree ? 3 : lead >= LeadOfTwo ? 2 : 0;
    // A character cut off by the end of the body is not read past it.
    if (bytes == 0 || at + bytes > body.size()) {
        return 0;
    }
    // Overlong forms, surrogates and stray continuation bytes decode to
    // U+FFFD; a control character or a line separator would not show.
    const QVector<uint> decoded = QString::fromUtf8(body.constData() + at, bytes).toUcs4();
    // The bytes must decode to exactly one character: 0xC3 followed by "A" does not, and is then
    // escaped byte by byte.
    if (decoded.size() != 1 || decoded.first() == QChar::ReplacementCharacter ||
        !QChar::isPrint(decoded.first())) {
        return 0;
    }
    return bytes;
}

QString escapedByte(unsigned char c)
{
    switch (c) {
    case '\r':
        return QStringLiteral("\\r");
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    case '\0':
        return QStringLiteral("\\0");
    case '"':
        return QStringLiteral("\\\"");
    case '\\':
        return QStringLiteral("\\\\");
    default:
        break;
    }
    // Bytes from 0x80 up arrive here only when they start no printable character; 0x07 becomes
    // \x07.
    if (c < FirstPrintable || c >= Delete) {
        return QStringLiteral("\\x%1").arg(c, HexDigits, HexBase, QLatin1Char('0'));
    }
    return QString(QLatin1Char(char(c)));
}
} // namespace

CgiReply::Kind CgiReply::kind(bool ok, int status)
{
    // Checked before the status, because an incomplete reply may still carry a 2xx one.
    if (!ok) {
        return NoAnswer;
    }
    if (status < FirstSuccessStatus || status > LastSuccessStatus) {
        return ErrorStatus;
    }
    return Answer;
}

bool CgiReply::isSuccess(const QByteArray& body)
{
    // sizeof counts the terminating zero, so one is taken off: nine bytes are compared.
    return body == QByteArray(SuccessText, int(sizeof SuccessText) - 1);
}

QString CgiReply::quoted(const QByteArray& body)
{
    QString text;
    int at = 0;
    while (at < body.size()) {
        const auto c = static_cast<unsigned char>(body.at(at));
        const int bytes = c >= FirstNonAscii ? characterBytes(body, at) : 0;
        // The limit counts bytes of the body, not of the longer escaped text. At 39, a two-byte
        // character would end at 41, so the quote stops at 39 bytes.
        if (at + qMax(bytes, 1) > QuotedBytes) {
            break;
        }
        if (bytes > 0) {
            text += QString::fromUtf8(body.constData() + at, bytes);
            at += bytes;
        } else {
            text += escapedByte(c);
            ++at;
        }
    }
    // Bytes remain only when the limit ended the loop, so a body of exactly 40 bytes gets no
    // ellipsis.
    if (at < body.size()) {
        text += QStringLiteral("…");
    }
    return text;
}
