#pragma once

#include "TransferOptions.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <unistd.h>

// The disk a test's transfers see, whatever the machine's disk holds.
namespace TestDisk {

// A disk far larger than any test's bodies, nearly empty: a body of no known
// size never comes near its reserve.
constexpr qint64 AmpleBytes = 1024LL * 1024 * 1024 * 1024;

inline TransferOptions ample(TransferOptions options = TransferOptions())
{
    options.disk = [] { return TransferOptions::Disk{AmpleBytes, AmpleBytes}; };
    return options;
}

// A disk that does not keep what it was given: the next count copies stored
// in one destination (0: the main folder) get one byte changed between their
// flush and their read-back. The paths changed are in done().
class ReadBackFlips
{
public:
    // The bits changed in the byte that is changed.
    static constexpr char FlipMask = 0x5a;

    explicit ReadBackFlips(int count, int destination = 0) : state(std::make_shared<State>())
    {
        state->left = count;
        state->destination = destination;
    }

    // options with this disk's hook; copies of it share the count.
    TransferOptions into(TransferOptions options) const
    {
        const std::shared_ptr<State> shared = state;
        options.beforeReadBack = [shared](int destination, const QByteArray& path) {
            {
                const std::lock_guard<std::mutex> guard(shared->lock);
                if (destination != shared->destination || shared->left <= 0) {
                    return;
                }
                --shared->left;
                shared->paths << QFile::decodeName(path);
            }
            flip(path);
        };
        return options;
    }

    QStringList done() const
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        return state->paths;
    }

private:
    struct State
    {
        std::mutex lock;
        int left = 0;
        int destination = 0;
        QStringList paths;
    };

    // The byte in the middle of the file at path, changed and flushed.
    static void flip(const QByteArray& path)
    {
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        const off_t end = ::lseek(fd, 0, SEEK_END);
        char byte = 0;
        if (end > 0 && ::pread(fd, &byte, 1, end / 2) == 1) {
            byte = char(byte ^ FlipMask);
            if (::pwrite(fd, &byte, 1, end / 2) == 1) {
                ::fsync(fd);
            }
        }
        ::close(fd);
    }

    std::shared_ptr<State> state;
};

} // namespace TestDisk
