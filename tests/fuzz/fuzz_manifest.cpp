// A folder's manifest history as a damaged disk or another tool may leave it:
// the input is a chain, a NUL, then one generation file; "@C4@" in the chain
// stands for that file's C4 ID, so that inputs get past the check. Whatever
// reads as a history must take one more generation and read back with it,
// the chain's earlier text unchanged; one that does not read is left alone.
#include "C4Id.h"
#include "FuzzCheck.h"
#include "ManifestFolder.h"
#include "ManifestHistory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {
const char GenerationName[] = "0001_fuzz_2025-01-01_000000Z.mhl";
const char Hex[] = "0123456789abcdef";

QString folder()
{
    static const QString path = QDir::homePath() + "/fuzz-manifest/";
    return path;
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const int cut = input.indexOf('\0');
    const QByteArray generation = cut < 0 ? QByteArray() : input.mid(cut + 1);
    QByteArray chain = cut < 0 ? input : input.left(cut);
    chain.replace("@C4@", C4Id::of(generation).toLatin1());

    const QString place = folder() + "ascmhl/";
    QDir(folder()).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(place));
    put(place + GenerationName, generation);
    put(place + "ascmhl_chain.xml", chain);

    ManifestFolder manifest = ManifestFolder::open(folder());
    const ManifestHistory& history = manifest.history();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16}$"));
    for (const ManifestRecord& record : history.records()) {
        FUZZ_CHECK(ManifestHistory::insideFolder(record.path));
        FUZZ_CHECK(record.xxh64.isEmpty() || hex.match(record.xxh64).hasMatch());
        FUZZ_CHECK(record.generation < history.nextNumber());
    }
    if (history.state() == ManifestHistory::State::Unreadable) {
        FUZZ_CHECK(history.records().isEmpty() && !manifest.usable());
        FUZZ_CHECK(!manifest.record("F.MP4", 1, QDateTime(), Hex, ManifestRecord::Action::Original,
                                    QDateTime()));
        FUZZ_CHECK(!manifest.commit());
        FUZZ_CHECK(content(place + "ascmhl_chain.xml") == chain);
        return 0;
    }
    FUZZ_CHECK(history.state() == ManifestHistory::State::Readable);
    const int number = history.nextNumber();
    const int generations = history.generations().size();
    const QByteArray kept = history.chainText().left(history.chainInsertAt()).toUtf8();
    FUZZ_CHECK(manifest.record("F.MP4", 1, QDateTime(), Hex, ManifestRecord::Action::Original,
                               QDateTime()));
    FUZZ_CHECK(manifest.commit());
    FUZZ_CHECK(content(place + GenerationName) == generation);
    FUZZ_CHECK(content(place + "ascmhl_chain.xml").startsWith(kept));
    const ManifestHistory again = ManifestHistory::read(folder());
    FUZZ_CHECK(again.state() == ManifestHistory::State::Readable);
    FUZZ_CHECK(again.generations().size() == generations + 1);
    FUZZ_CHECK(again.generations().last().number == number);
    FUZZ_CHECK(again.last("F.MP4") != nullptr && again.last("F.MP4")->generation == number);
    return 0;
}
