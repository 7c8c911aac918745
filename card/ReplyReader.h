#pragma once

#include "TransferResult.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class CameraConnection;
class PartFile;
class ProgressThrottle;

// Reads one reply off the camera connection: the header byte by byte, so
// that no byte of the body is taken with it, then the body in one of its
// three framings, block by block into the part file, each block counted by
// the progress throttle. Memory stays the same whatever the file's size. A
// block the part refuses (past its size, or near a full disk) ends the body
// at once.
class ReplyReader
{
public:
    // A reply header that grows past this many bytes fails the transfer.
    static constexpr int MaxHeaderBytes = 64 * 1024;
    // The header buffer starts at this size and doubles up to MaxHeaderBytes.
    static constexpr int HeaderBufferBytes = 4096;
    // The body is read and written in blocks of at most this size: large
    // enough that the system calls per byte cost nothing next to the copy.
    static constexpr int BlockBytes = 256 * 1024;
    // Longest chunk-size line of a chunked body.
    static constexpr int MaxChunkLineBytes = 1024;

    ReplyReader(CameraConnection& connection, ProgressThrottle& progress);

    // The header up to and with its empty line.
    TransferResult readHeader(QByteArray& text);

    // A body of exactly length bytes; bytes after it are not read.
    TransferResult readSized(qint64 length, PartFile& part);
    // A body that runs to the end of the stream.
    TransferResult readToEnd(PartFile& part);
    // A chunked body up to its last chunk; trailer fields are not read.
    TransferResult readChunked(PartFile& part);

private:
    // Moves up to wanted bytes from the connection to part; with exact, an
    // end of the stream before them is a cut body.
    TransferResult copy(qint64 wanted, bool exact, PartFile& part);
    // One line of a chunked body, without its CR LF or LF: Complete,
    // Stopped, or BodyCut for any other end (a silence included).
    TransferResult readLine(QByteArray& line);

    CameraConnection& connection;
    ProgressThrottle& progress;
    std::unique_ptr<char[]> block;
};
