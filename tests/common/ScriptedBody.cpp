/*
 * Computes the bodies from their arguments alone, so a test can rebuild the same bytes to compare.
 */
#include "ScriptedBody.h"

namespace ScriptedBody {

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // i * 31 alone would repeat every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte
        // 256 is 1.
        bytes[i] = char((i * 31 + i / 251) & 0xFF);
    }
    return bytes;
}

QByteArray chunked(const QByteArray& body, int piece)
{
    QByteArray out;
    for (int at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        // "abcdef" in pieces of 4 becomes chunks "4" with "abcd" and "2" with "ef"; sizes are
        // hexadecimal, and piece must be above 0.
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace ScriptedBody
