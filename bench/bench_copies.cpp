// The download batch without a window, into one folder or into a folder and
// its backup: the time from the start to the last copy read back from the
// disk and found equal to what came in. And the hash alone over bytes in
// memory.
//
//   bench_copies download <camera port> <file name> <expected bytes> <folder> [<backup>]
//   bench_copies hash <bytes>
#include "BatchEngine.h"
#include "BenchSupport.h"
#include "Xxh64.h"

#include <QCoreApplication>

#include <vector>

using namespace BenchSupport;

namespace {
// Generous: 1 GiB at 10 MB/s, twice over for the read-backs.
constexpr int DownloadWaitMs = 1200000;
constexpr double BytesPerGB = 1e9;
// The memory hashed is filled with this, so that its pages are there.
constexpr char Fill = 0x5a;

int download(const QStringList& args)
{
    const int port = args.value(2).toInt();
    const QString name = args.value(3);
    const qint64 expected = args.value(4).toLongLong();
    const QStringList folders = args.mid(5);
    if (port <= 0 || name.isEmpty() || expected <= 0 || folders.isEmpty() || folders.size() > 2) {
        fail(QStringLiteral("usage: bench_copies download <camera port> <file name> <expected "
                            "bytes> <folder> [<backup>]"));
    }
    QStringList withSlash;
    for (const QString& folder : folders) {
        withSlash << (folder.endsWith('/') ? folder : folder + '/');
    }
    BatchEngine engine(QStringLiteral("127.0.0.1"), port, withSlash);
    BatchFile file;
    file.name = name;
    file.size = expected;
    QElapsedTimer clock;
    double transferSeconds = 0;
    QObject::connect(&engine, &BatchEngine::transferOver,
                     [&] { transferSeconds = double(clock.nsecsElapsed()) / 1e9; });
    clock.start();
    if (!engine.start({file})) {
        fail(QStringLiteral("the batch did not start"));
    }
    if (!waitUntil([&] { return !engine.running(); }, DownloadWaitMs)) {
        fail(QStringLiteral("the batch did not end"));
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const BatchOutcome outcome = engine.outcomes().at(0);
    if (outcome.result != DownloadOutcome::Downloaded || !outcome.safe()) {
        fail(QStringLiteral("the file is not verified in every folder (result %1, reason %2)")
                 .arg(outcome.result)
                 .arg(outcome.reason));
    }
    result("download_s", seconds);
    // The camera's part alone; the rest is the flush and the read-back.
    result("transfer_s", transferSeconds);
    result("same_disk", engine.copiesShareDisk() ? 1 : 0);
    result("hash", outcome.hash);
    return 0;
}

int hash(const QStringList& args)
{
    const qint64 bytes = args.value(2).toLongLong();
    if (bytes <= 0) {
        fail(QStringLiteral("usage: bench_copies hash <bytes>"));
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
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.value(1) == QLatin1String("download")) {
        return download(args);
    }
    if (args.value(1) == QLatin1String("hash")) {
        return hash(args);
    }
    fail(QStringLiteral("usage: bench_copies download ... | hash <bytes>"));
}
