// The hash alone over bytes already in memory: what the download's hashing
// costs, apart from the network and the disks.
//
//   bench_hash <bytes>
#include "BenchSupport.h"
#include "Xxh64.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

using namespace BenchSupport;

namespace {
constexpr double BytesPerGB = 1e9;
// The memory hashed is filled with this, so that its pages are there.
constexpr char Fill = 0x5a;
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const qint64 bytes = application.arguments().value(1).toLongLong();
    if (bytes <= 0) {
        fail(QStringLiteral("usage: bench_hash <bytes>"));
    }
    const std::vector<char> memory(std::size_t(bytes), Fill);
    QElapsedTimer clock;
    clock.start();
    const std::uint64_t value = Xxh64::of(memory.data(), memory.size());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    result("hash_s", seconds);
    result("hash_GBps", double(bytes) / BytesPerGB / seconds);
    result("hash", QString::fromStdString(Xxh64::hex(value)));
    return 0;
}
