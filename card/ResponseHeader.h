#pragma once

#include "resp_header.h"

#include <QByteArray>
#include <QList>

// The rules by which the download reads a reply's header and the framing of
// its body. Plain functions of the bytes received, without a socket.
namespace ResponseHeader {

// Statuses whose body is the file asked for.
constexpr int StatusOkFirst = 200;
constexpr int StatusOkLast = 299;

// Where a reply's body ends.
enum class Framing
{
    Sized,   // after Content-Length bytes
    ToEnd,   // at the end of the stream: no length given
    Chunked, // at the last chunk
    Unusable // not to be told: a broken length, or a coding the download cannot undo
};

// The whole header text (up to its empty line, or any part of it) as a record.
// Field names match in any case; a field needs its colon right after the name.
resp_header parse(const char* text);

// The three digits after the first token that begins "HTTP/", or 0 when they
// are not exactly three digits.
int statusCode(const QByteArray& text);

// The Content-Length rule over the values of every such field, in order:
// each value may be a comma list, and the items must all be one plain decimal
// number (then length is it). No field: LengthAbsent; a single item that is
// no such number: LengthUnusable; several that disagree: LengthConflict.
resp_header::LengthState lengthState(const QList<QByteArray>& values, qint64& length);

// The transfer coding over the values of every Transfer-Encoding field, in
// order: "identity" and empty items count for nothing; "chunked" alone is
// CodingChunked; anything else is CodingUnsupported.
resp_header::Coding coding(const QList<QByteArray>& values);

// The first blank-delimited token of a Content-Type value, at most
// ContentTypeBytes - 1 bytes of it.
QByteArray contentType(const QByteArray& value);

// Whether text (length bytes) ends with the header's empty line: CR LF CR LF,
// LF LF, or a mix of both.
bool isComplete(const char* text, int length);

// The size of a chunk-size line (extensions after ";" ignored, blanks around
// the digits allowed), or -1 when it holds no hexadecimal number that fits 63 bits.
qint64 chunkSize(const QByteArray& line);

// A plain decimal number that fits 63 bits, or -1: no sign, no blanks.
qint64 decimalLength(const QByteArray& text);

bool isSuccess(int status);

// How the body of a reply with this header is framed.
Framing framing(const resp_header& header);

} // namespace ResponseHeader
