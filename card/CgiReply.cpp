/*
 * Sorts a camera reply by transport result and status, tests a body for the success text, and cuts
 * an unexpected body down to one short printable line.
 */
#include "CgiReply.h"

#include <QString>

namespace {
constexpr int FirstSuccessStatus = 200;
constexpr int LastSuccessStatus = 299;
constexpr char FirstPrintable = 0x20;
constexpr char Delete = 0x7F;
} // namespace

CgiReply::Kind CgiReply::kind(bool ok, int status)
{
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
    // sizeof counts the literal's closing zero; without it 9 bytes are compared.
    return body == QByteArray(SuccessText, int(sizeof SuccessText) - 1);
}

QString CgiReply::quoted(const QByteArray& body)
{
    QByteArray line = body;
    const int zero = line.indexOf('\0');
    if (zero >= 0) {
        line.truncate(zero);
    }
    const int end = line.indexOf('\n');
    if (end >= 0) {
        line.truncate(end);
    }
    QByteArray kept;
    for (const char c : line) {
        // Compared unsigned: where char is signed, UTF-8 bytes from 0x80 up would count as below
        // 0x20 and be lost.
        if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(FirstPrintable) &&
            c != Delete) {
            kept += c;
        }
    }
    QString text = QString::fromUtf8(kept.trimmed());
    if (text.toUtf8().size() > QuotedBytes) {
        while (text.toUtf8().size() > QuotedBytes) {
            text.chop(1);
        }
        // chop takes one UTF-16 unit, so half of a surrogate pair may be left.
        if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
            text.chop(1);
        }
        text += QStringLiteral("…");
    }
    return text;
}
