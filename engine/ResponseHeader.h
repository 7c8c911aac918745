#pragma once

#include "ReplyHead.h"
#include "resp_header.h"

#include <QByteArray>

// The download's record of a reply's header (resp_header) from what the reply
// reader (HttpReader, by ReplyRules::download()) found, and the download's
// own rules on its fields: the status it stores, a range's continuation.
namespace ResponseHeader {

// Statuses whose body is the file asked for.
constexpr int StatusOkFirst = 200;
constexpr int StatusOkLast = 299;

// The record of a header the reader read (or of the part of it it read).
resp_header fromHead(const ReplyHead& head);

// The whole header text (up to its empty line, or any part of it), read by
// the reader with the download's rules, as a record.
resp_header parse(const char* text);

// The reader's findings in the record's terms.
resp_header::LengthState lengthState(ReplyHead::Length length);
resp_header::Coding coding(ReplyHead::Coding coding);

// The first blank-delimited token of a Content-Type value, at most
// ContentTypeBytes - 1 bytes of it.
QByteArray contentType(const QByteArray& value);

bool isSuccess(int status);

// The reply to a Range request for the rest from offset.
constexpr int StatusPartial = 206;

// A Content-Range value "bytes first-last/total" ("*" for total gives -1);
// false, with nothing set, for any other form or a range that runs backwards.
bool contentRange(const QByteArray& value, qint64& first, qint64& last, qint64& total);

// Whether a reply continues a part of offset bytes of a recording of size
// bytes: 206, a Content-Range from offset to the recording's end with the
// recording's size as total, and no Content-Length that says otherwise.
bool continuesFrom(const resp_header& header, qint64 offset, qint64 size);

} // namespace ResponseHeader
