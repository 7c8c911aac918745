/*
 * Takes one HTTP reply off the connection, first the header and then the body by the framing the
 * caller picks. readHeader() must come first, and it stops exactly at the header's end so that the
 * body readers start on the first body byte. The three body readers share copy(), which moves
 * blocks from the connection to the part and counts them; the chunked one puts readLine() around
 * it. A failed step ends the reading and is handed up as a TransferResult.
 */
#include "ReplyReader.h"

#include "CameraConnection.h"
#include "PartFile.h"
#include "ProgressThrottle.h"
#include "ResponseHeader.h"

#include <QDebug>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Stands for a length nobody gave: copy() then runs until the stream ends, as no real body counts
// it down to zero.
constexpr qint64 Unbounded = std::numeric_limits<qint64>::max();

// The header buffer grows by realloc, so it must come from malloc and go back through free; the
// default deleter would use delete.
struct FreeBuffer
{
    void operator()(char* p) const { std::free(p); }
};

void printLine(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Why a step inside the header or the body ended without its bytes.
TransferResult headerFailure(IoResult io)
{
    switch (io) {
    case IoResult::Woken:
        return TransferResult::Stopped;
    case IoResult::TimedOut:
        return TransferResult::HeaderTimedOut;
    default:
        return TransferResult::HeaderBroken;
    }
}

TransferResult bodyFailure(IoResult io)
{
    switch (io) {
    case IoResult::Woken:
        return TransferResult::Stopped;
    case IoResult::TimedOut:
        return TransferResult::BodyTimedOut;
    default:
        return TransferResult::BodyCut;
    }
}

} // namespace

ReplyReader::ReplyReader(CameraConnection& connection, ProgressThrottle& progress)
    : connection(connection), progress(progress)
{
}

TransferResult ReplyReader::readHeader(QByteArray& text)
{
    int capacity = HeaderBufferBytes;
    std::unique_ptr<char, FreeBuffer> buffer(static_cast<char*>(std::malloc(size_t(capacity))));
    if (!buffer) {
        printLine("realloc failed\n");
        return TransferResult::HeaderBroken;
    }
    int length = 0;
    for (;;) {
        char byte = 0;
        qint64 count = 0;
        const IoResult io = connection.receive(&byte, 1, count);
        if (io != IoResult::Ready) {
            return headerFailure(io);
        }
        if (byte == '\0') {
            return TransferResult::HeaderBroken; // no header holds a zero byte
        }
        // Room is needed for this byte and the terminator after it. At 4096 the buffer grows when
        // length is 4095, and at the 65536 limit the longest header that fits is 65535 bytes.
        if (length + 2 > capacity) {
            if (capacity >= MaxHeaderBytes) {
                qDebug() << "DownloadFileThread header longer than" << MaxHeaderBytes << "bytes";
                return TransferResult::HeaderBroken;
            }
            const int grown = qMin(capacity * 2, MaxHeaderBytes);
            char* bigger = static_cast<char*>(std::realloc(buffer.get(), size_t(grown)));
            if (bigger == nullptr) {
                printLine("realloc failed\n");
                return TransferResult::HeaderBroken;
            }
            // realloc has already freed or reused the old block, so ownership is dropped without
            // freeing it. Had realloc failed, the old block would still be the buffer's to free.
            buffer.release();
            buffer.reset(bigger);
            capacity = grown;
        }
        buffer.get()[length++] = byte;
        buffer.get()[length] = '\0';
        if (ResponseHeader::isComplete(buffer.get(), length)) {
            text = QByteArray(buffer.get(), length);
            return TransferResult::Complete;
        }
    }
}

TransferResult ReplyReader::readSized(qint64 length, PartFile& part)
{
    return copy(length, true, part);
}

TransferResult ReplyReader::readToEnd(PartFile& part)
{
    return copy(Unbounded, false, part);
}

// Each round reads a size line, that many bytes, and the line end after them: for "5" CR LF
// "hello" CR LF it copies five bytes and then expects an empty line.
TransferResult ReplyReader::readChunked(PartFile& part)
{
    for (;;) {
        QByteArray line;
        TransferResult result = readLine(line);
        if (result != TransferResult::Complete) {
            return result;
        }
        const qint64 size = ResponseHeader::chunkSize(line);
        if (size < 0) {
            return TransferResult::BodyCut;
        }
        if (size == 0) {
            return TransferResult::Complete; // the last chunk
        }
        // A chunk that would take the part past the recording's size fails
        // before any of it is read.
        if (size > part.room()) {
            qDebug() << "DownloadFileThread chunk of" << size << "bytes past the recording's size";
            return TransferResult::PastSize;
        }
        result = copy(size, true, part);
        if (result != TransferResult::Complete) {
            return result;
        }
        // The chunk's data ends with an empty line.
        result = readLine(line);
        if (result != TransferResult::Complete) {
            return result;
        }
        if (!line.isEmpty()) {
            return TransferResult::BodyCut;
        }
    }
}

TransferResult ReplyReader::copy(qint64 wanted, bool exact, PartFile& part)
{
    // One buffer per reply, of a fixed size.
    if (!block) {
        block.reset(new char[BlockBytes]);
    }
    while (wanted > 0) {
        qint64 count = 0;
        const IoResult io =
            connection.receive(block.get(), qMin<qint64>(wanted, BlockBytes), count);
        // With no length given, the end of the stream is the normal end; with exact it goes on to
        // bodyFailure() and becomes BodyCut.
        if (io == IoResult::End && !exact) {
            return TransferResult::Complete;
        }
        if (io != IoResult::Ready) {
            return bodyFailure(io);
        }
        if (!part.write(block.get(), count)) {
            switch (part.refusal()) {
            case PartFile::Refusal::PastSize:
                qDebug() << "DownloadFileThread body goes past the recording's size";
                return TransferResult::PastSize;
            case PartFile::Refusal::NoRoom:
                qDebug() << "DownloadFileThread body of no size near the disk's reserve";
                return TransferResult::WouldFillDisk;
            case PartFile::Refusal::None:
                break;
            }
            // No refusal on record means the write itself failed, not a limit.
            qDebug() << "DownloadFileThread write to disk failed";
            return TransferResult::WriteFailed;
        }
        // receive() may bring less than asked, so only what came is taken off. Progress counts
        // bytes only once the part has accepted them.
        wanted -= count;
        progress.add(count);
    }
    return TransferResult::Complete;
}

TransferResult ReplyReader::readLine(QByteArray& line)
{
    line.clear();
    for (;;) {
        char byte = 0;
        qint64 count = 0;
        const IoResult io = connection.receive(&byte, 1, count);
        if (io == IoResult::Woken) {
            return TransferResult::Stopped;
        }
        if (io != IoResult::Ready) {
            return TransferResult::BodyCut;
        }
        if (byte == '\n') {
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            return TransferResult::Complete;
        }
        // The limit counts a CR but not the LF, so a line ending in CR LF holds at most 1023 bytes
        // of text.
        if (line.size() >= MaxChunkLineBytes) {
            return TransferResult::BodyCut;
        }
        line += byte;
    }
}
