#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// What a download is given besides the file: the idle limit of its socket,
// and the disk as the parts see it. The defaults are the machine's own; a
// test hands in a smaller disk, a full one or one that changes a byte.
struct TransferOptions
{
    // A peer that sends nothing for this long has stalled: the transfer fails.
    static constexpr int DefaultIdleTimeoutMs = 20000;

    // The parts' file system: its size and its free bytes before a part's
    // first byte (the part takes off what it holds, as on a disk only it
    // writes to).
    struct Disk
    {
        qint64 totalBytes = 0;
        qint64 availableBytes = 0;
    };

    int idleTimeoutMs = DefaultIdleTimeoutMs;
    // Writes that would take a part past this many bytes fail with ENOSPC, as
    // on a full disk; negative: no such limit.
    qint64 writeLimit = -1;
    // The disk's figures in place of what the system says (none: the
    // system's). Called from the thread that writes the part.
    std::function<Disk()> disk;
    // Called with a destination's index (0: the main folder) and the path of
    // its complete part once it is flushed, right before it is read back.
    std::function<void(int destination, const QByteArray& path)> beforeReadBack;
    // Called on a destination's writer before each block it writes to its
    // part, at the part's length then; a disk that is slow may take its
    // time here, and a non-zero errno fails the write with it.
    std::function<int(int destination, qint64 at)> beforeWrite;
};
