#pragma once

#include <QtGlobal>

// The parsed header of one download reply. The first three fields come first
// and in this order; the rest say how the body is framed, which the download
// needs to know when a transfer is complete.
// A legacy name, kept: tst_responseheader and the fuzz targets use it.
struct resp_header
{
    // How the Content-Length fields of a reply read.
    enum LengthState
    {
        LengthAbsent,   // no Content-Length field
        LengthValid,    // one value, or the same value repeated
        LengthUnusable, // one value that is not a plain decimal number in range
        LengthConflict  // several values that disagree
    };

    // How the body of a reply is carried.
    enum Coding
    {
        CodingIdentity,   // no Transfer-Encoding (or "identity")
        CodingChunked,    // Transfer-Encoding: chunked
        CodingUnsupported // any other transfer coding, which the download cannot undo
    };

    static constexpr int ContentTypeBytes = 128;

    int status_code = 0;                      // number after the status line's "HTTP/x.y"
    char content_type[ContentTypeBytes] = {}; // first token of Content-Type, at most 127 bytes
    qint64 content_length = 0;                // body length when length_state is LengthValid
    LengthState length_state = LengthAbsent;
    Coding coding = CodingIdentity;
    // A Content-Range "bytes first-last/total" (total -1 for "*"); first is
    // -1 when the field is absent or not of that form.
    qint64 range_first = -1;
    qint64 range_last = -1;
    qint64 range_total = -1;
};
