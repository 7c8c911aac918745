#include "C4Id.h"
#include "ManifestFixture.h"
#include "ManifestFolder.h"
#include "ManifestHash.h"
#include "ManifestIgnore.h"
#include "ManifestVerify.h"
#include "ManifestWords.h"
#include "SafeFile.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using Format = ManifestHash::Format;
using Result = ManifestCheck::Result;
namespace Fixture = ManifestFixture;

Q_DECLARE_METATYPE(ManifestHash::Format)

namespace {
// Past two of the check's 1 MiB blocks, not a multiple of one.
constexpr int LargeSize = (5 << 19) + 7;
constexpr int FlipAt = (3 << 19) + 11;
constexpr int XxhsumMs = 30000;
// A file limit the first generation cannot fit in.
constexpr rlim_t TinyFileLimit = 64;

QByteArray content(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    }
    return bytes;
}

// The file's hash as a tool of its own computes it: xxhsum for the XXH
// family, Qt's one-shot digests and the C4 ID of the whole bytes otherwise.
QString independentHash(Format format, const QString& path, const QByteArray& bytes)
{
    switch (format) {
    case Format::Md5:
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    case Format::Sha1:
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    case Format::C4:
        return C4Id::of(bytes);
    case Format::Xxh64:
    case Format::Xxh3:
    case Format::Xxh128:
        break;
    }
    const QString option = format == Format::Xxh64  ? QStringLiteral("-H64")
                           : format == Format::Xxh3 ? QStringLiteral("-H3")
                                                    : QStringLiteral("-H128");
    QProcess xxhsum;
    xxhsum.start(QStringLiteral("xxhsum"), {option, path});
    if (!xxhsum.waitForFinished(XxhsumMs) || xxhsum.exitCode() != 0) {
        return QString();
    }
    // "HEX  path", or "XXH3 (path) = HEX".
    const QString said = QString::fromUtf8(xxhsum.readAllStandardOutput()).trimmed();
    return said.contains(QLatin1String(" = ")) ? said.section(QLatin1String(" = "), -1)
                                               : said.section(QLatin1Char(' '), 0, 0);
}

pid_t goneProcess()
{
    QProcess done;
    done.start(QStringLiteral("true"), QStringList());
    done.waitForStarted();
    const pid_t pid = pid_t(done.processId());
    done.waitForFinished();
    return pid;
}
} // namespace

// A folder shared with other tools: their hash formats checked, their ignore
// patterns carried on and obeyed, files no generation records named (a
// rename told by size and hash), the leftovers of a killed write cleared,
// and the reference implementation agreeing where it can run.
class tst_ManifestInterop : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;
    QString folder;

    ManifestVerify verifyNow() const
    {
        const ManifestHistory history = ManifestHistory::read(folder);
        [&]() { QCOMPARE(history.state(), ManifestHistory::State::Readable); }();
        return ManifestVerify::of(folder, history);
    }

    static QStringList lines(const ManifestVerify& verify)
    {
        QStringList said;
        for (const ManifestCheck& check : verify.checks) {
            said << ManifestWords::checkLine(check);
        }
        for (const ManifestVerify::Unrecorded& file : verify.unrecorded) {
            said << ManifestWords::unrecordedLine(file);
        }
        said << ManifestWords::checkSummary(verify.checks, verify.unrecorded.size());
        return said;
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnvironment::isIsolated(), "run under tests/isolate.sh"); }

    void init()
    {
        folder = scratch.path() + "/DCIM/";
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
    }

    // A history another tool wrote in one format alone is verified in it, and
    // one changed byte is found.
    void formats_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("flip");
        for (const Format format : ManifestHash::formats()) {
            const QByteArray name = ManifestHash::elementOf(format).toLatin1();
            QTest::addRow("%s unchanged", name.constData()) << format << false;
            QTest::addRow("%s one byte changed", name.constData()) << format << true;
        }
    }

    void formats()
    {
        QFETCH(Format, format);
        QFETCH(bool, flip);
        if (format != Format::Md5 && format != Format::Sha1 && format != Format::C4 &&
            QStandardPaths::findExecutable(QStringLiteral("xxhsum")).isEmpty()) {
            QSKIP("xxhsum (Debian's xxhash) is not installed");
        }
        const QByteArray bytes = content(LargeSize, int(format));
        QVERIFY(Fixture::write(folder + "clips/F0001.MP4", bytes));
        QString recorded = independentHash(format, folder + "clips/F0001.MP4", bytes);
        QVERIFY2(!recorded.isEmpty(), "no hash to record");
        // Another tool may write capitals; a C4 ID has its own digits.
        if (format != Format::C4) {
            recorded = recorded.toUpper();
        }
        const QString entry = QStringLiteral("clips/F0001.MP4|%1|%2=%3")
                                  .arg(bytes.size())
                                  .arg(ManifestHash::elementOf(format), recorded);
        QVERIFY(Fixture::history(folder, {Fixture::foreignGeneration({entry})}));
        QByteArray changed = bytes;
        if (flip) {
            changed[FlipAt] = char(changed.at(FlipAt) ^ 0x10);
            QVERIFY(Fixture::write(folder + "clips/F0001.MP4", changed));
        }

        const ManifestVerify verify = verifyNow();
        QCOMPARE(verify.checks.size(), 1);
        const ManifestCheck& check = verify.checks.first();
        QCOMPARE(check.expected.format, format);
        QCOMPARE(check.result, flip ? Result::HashDiffers : Result::Ok);
        QCOMPARE(check.found, independentHash(format, folder + "clips/F0001.MP4", changed));
        QVERIFY2(verify.unrecorded.isEmpty(), "the recorded file is no new one");
        QCOMPARE(verify.ok(), !flip);
        if (flip && format != Format::Xxh64) {
            QCOMPARE(ManifestWords::checkLine(check),
                     QStringLiteral("clips/F0001.MP4: differs: %1 %2 where the manifest records %3")
                         .arg(ManifestHash::nameOf(format), check.found, check.expected.value));
        }
    }

    // The newest entry that holds a hash counts: a later one that failed (the
    // changed file's hash) is passed over, an earlier one is not used when a
    // newer one holds a hash in another format.
    void newestEntryWithAHash()
    {
        const QByteArray bytes = content(4000, 1);
        QVERIFY(Fixture::write(folder + "A.MP4", bytes));
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QVERIFY(Fixture::history(
            folder,
            {Fixture::foreignGeneration({"A.MP4|4000|xxh64=0123456789abcdef"}),
             Fixture::foreignGeneration({"A.MP4|4000|md5=" + md5}),
             Fixture::foreignGeneration({"A.MP4|4000|sha1=" + QString(40, '0') + ":failed"})}));
        ManifestVerify verify = verifyNow();
        QCOMPARE(verify.checks.size(), 1);
        QCOMPARE(verify.checks.first().expected.format, Format::Md5);
        QCOMPARE(verify.checks.first().recorded.generation, 2);
        QVERIFY2(verify.ok(), "the second generation's MD5 is the file's");

        QVERIFY(Fixture::write(folder + "A.MP4", content(4000, 2)));
        verify = verifyNow();
        QCOMPARE(verify.checks.first().result, Result::HashDiffers);
    }

    void ignorePatterns_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ignored");
        const QStringList tmp{"*.tmp"};
        QTest::newRow("a name at the top") << tmp << "x.tmp" << true;
        QTest::newRow("a name at any depth") << tmp << "a/b/x.tmp" << true;
        QTest::newRow("not a longer name") << tmp << "x.tmpl" << false;
        QTest::newRow("a folder named by it, and all it holds") << tmp << "d.tmp/x.MP4" << true;
        const QStringList top{"/clips"};
        QTest::newRow("anchored: at the top") << top << "clips" << true;
        QTest::newRow("anchored: what it holds") << top << "clips/A.MP4" << true;
        QTest::newRow("anchored: not deeper") << top << "a/clips" << false;
        const QStringList cache{"cache/"};
        QTest::newRow("a folder's pattern: what it holds") << cache << "x/cache/A.MP4" << true;
        QTest::newRow("a folder's pattern: not a file") << cache << "cache" << false;
        QTest::newRow("a folder's pattern: the folder") << cache << "cache/" << true;
        const QStringList any{"a/**/b"};
        QTest::newRow("** as no folder") << any << "a/b" << true;
        QTest::newRow("** as folders") << any << "a/x/y/b" << true;
        QTest::newRow("** not elsewhere") << any << "c/a/b" << false;
        QTest::newRow("**/ in front") << QStringList{"**/x.MP4"} << "p/q/x.MP4" << true;
        QTest::newRow("? and a set") << QStringList{"c?ip[0-9].MP4"} << "clip5.MP4" << true;
        QTest::newRow("a negated set") << QStringList{"c?ip[!0-9].MP4"} << "clip5.MP4" << false;
        QTest::newRow("? is not /") << QStringList{"a?b"} << "a/b" << false;
        QTest::newRow("an escaped #") << QStringList{"\\#name"} << "#name" << true;
        QTest::newRow("a comment names nothing") << QStringList{"#name"} << "#name" << false;
        QTest::newRow("taken back") << QStringList{"*.tmp", "!keep.tmp"} << "keep.tmp" << false;
        QTest::newRow("taken back, then again")
            << QStringList{"*.tmp", "!keep.tmp", "keep.*"} << "keep.tmp" << true;
        QTest::newRow("the parts folder") << ManifestIgnore::own() << ".partial/A.MP4.part" << true;
        QTest::newRow("the history") << ManifestIgnore::own() << "ascmhl/ascmhl_chain.xml" << true;
        QTest::newRow("not a recording") << ManifestIgnore::own() << "A.MP4" << false;
        QTest::newRow("the defaults' .DS_Store")
            << ManifestIgnore::defaults() << "clips/.DS_Store" << true;
    }

    void ignorePatterns()
    {
        QFETCH(QStringList, patterns);
        QFETCH(QString, path);
        QFETCH(bool, ignored);
        QCOMPARE(ManifestIgnore(patterns).ignores(path), ignored);
    }

    // Each new generation carries the latest one's patterns and the
    // program's own; what they name is neither checked nor called new.
    void patternsCarriedAndObeyed_data()
    {
        QTest::addColumn<QStringList>("latest");
        QTest::addColumn<QStringList>("carried");
        QTest::addColumn<QStringList>("checkedPaths");
        QTest::newRow("another tool's patterns")
            << QStringList{"*.tmp", "!keep.tmp", ".partial"}
            << QStringList{"*.tmp", "!keep.tmp", ".partial", "ascmhl", "ascmhl/", ".partial/"}
            << QStringList{"A.MP4", "C.MP4"};
        // The scratch file was recorded, and another file is there now.
        QTest::newRow("none: the defaults stand in")
            << QStringList()
            << QStringList{".DS_Store", "ascmhl", "ascmhl/", ".partial", ".partial/"}
            << QStringList{"A.MP4", "C.MP4", "x.tmp"};
    }

    void patternsCarriedAndObeyed()
    {
        QFETCH(QStringList, latest);
        QFETCH(QStringList, carried);
        QFETCH(QStringList, checkedPaths);
        const QByteArray a = content(300, 1);
        QVERIFY(Fixture::write(folder + "A.MP4", a));
        QVERIFY(Fixture::write(folder + "x.tmp", "scratch"));
        QVERIFY(Fixture::write(folder + "keep.tmp", "kept"));
        QVERIFY(Fixture::write(folder + ".partial/B.MP4.part", "part"));
        const QString md5 =
            QString::fromLatin1(QCryptographicHash::hash(a, QCryptographicHash::Md5).toHex());
        // The other tool sealed its history while a transfer was cut: it
        // recorded the part and the scratch file.
        QVERIFY(Fixture::history(
            folder, {Fixture::foreignGeneration({"A.MP4|300|md5=" + md5, "x.tmp|7|md5=" + md5,
                                                 ".partial/B.MP4.part|4|md5=" + md5},
                                                latest)}));
        QVERIFY(QFile::remove(folder + ".partial/B.MP4.part"));

        QVERIFY(Fixture::write(folder + "C.MP4", content(500, 3)));
        QVERIFY(Fixture::record(folder, {"C.MP4"}));
        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), ManifestHistory::State::Readable);
        QCOMPARE(history.generations().size(), 2);
        QCOMPARE(history.ignorePatterns(), carried);
        if (Fixture::whyNoSchemaCheck().isEmpty()) {
            const QString complaint = Fixture::schemaComplaint(
                folder + "ascmhl/" + history.generations().last().fileName, false);
            QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
        }

        const ManifestVerify verify = ManifestVerify::of(folder, history);
        QStringList checked;
        for (const ManifestCheck& check : verify.checks) {
            checked << check.recorded.path;
            QCOMPARE(check.result,
                     check.recorded.path == "x.tmp" ? Result::HashDiffers : Result::Ok);
        }
        QCOMPARE(checked, checkedPaths);
        QStringList unrecorded;
        for (const ManifestVerify::Unrecorded& file : verify.unrecorded) {
            unrecorded << file.path;
        }
        // Taken back by a pattern, or named by none: a new file either way.
        QCOMPARE(unrecorded, QStringList{"keep.tmp"});
    }

    // Files no generation records are named, the ignored ones left out; a
    // new file with a missing one's size and hash is likely it renamed, one
    // with its size alone is not.
    void unrecordedAndRenames()
    {
        const QByteArray b = content(6000, 2);
        QVERIFY(Fixture::write(folder + "A.MP4", content(5000, 1)));
        QVERIFY(Fixture::write(folder + "B.MP4", b));
        QVERIFY(Fixture::write(folder + "C.MP4", content(7000, 3)));
        QVERIFY(Fixture::record(folder, {"A.MP4", "B.MP4", "C.MP4"}));
        QVERIFY2(verifyNow().ok(), "nothing changed yet");

        QVERIFY(QFile::rename(folder + "B.MP4", folder + "clip B.MP4"));
        QVERIFY(Fixture::write(folder + "a-other.MP4", content(6000, 9)));
        QVERIFY(Fixture::write(folder + "sub/deep/new.txt", "new"));
        QVERIFY(Fixture::write(folder + ".DS_Store", "finder"));
        QVERIFY(Fixture::write(folder + ".partial/D.MP4.part", "part"));
        QVERIFY(QFile::link(folder + "A.MP4", folder + "link.MP4"));
        const ManifestVerify verify = verifyNow();
        QVERIFY2(!verify.ok(), "a missing file and new ones are no match");
        QCOMPARE(
            lines(verify),
            (QStringList{"A.MP4: ok", "B.MP4: missing", "C.MP4: ok", "not recorded: a-other.MP4",
                         "not recorded: clip B.MP4 (likely B.MP4 renamed: same size and hash)",
                         "not recorded: sub/deep/new.txt",
                         "2 of 3 recorded files match \u00b7 1 missing \u00b7 3 not recorded"}));

        // Back as recorded, the rest gone: nothing new, all match.
        QVERIFY(QFile::rename(folder + "clip B.MP4", folder + "B.MP4"));
        QVERIFY(QFile::remove(folder + "a-other.MP4"));
        QVERIFY(QDir(folder + "sub").removeRecursively());
        QVERIFY2(verifyNow().ok(), qPrintable(lines(verifyNow()).join("; ")));
    }

    // The temporary files of a writer that is gone go with the next write;
    // a running writer's, and names that are not the history's, stay.
    void leftoversRemoved()
    {
        QVERIFY(Fixture::write(folder + "A.MP4", "a"));
        QVERIFY(Fixture::record(folder, {"A.MP4"}));
        const pid_t gone = goneProcess();
        QVERIFY(gone > 0);
        const QString place = folder + "ascmhl/";
        const QStringList removed{
            SafeFile::temporaryName("0002_DCIM_2025-01-01_000000Z.mhl", gone, 0),
            SafeFile::temporaryName("ascmhl_chain.xml", gone, 3)};
        const QStringList kept{SafeFile::temporaryName("ascmhl_chain.xml", ::getppid(), 0),
                               SafeFile::temporaryName("notes.txt", gone, 0)};
        for (const QString& name : removed + kept) {
            QVERIFY(Fixture::write(place + name, "<hashlist"));
        }
        QVERIFY(Fixture::write(folder + "B.MP4", "b"));
        QVERIFY(Fixture::record(folder, {"B.MP4"}));
        for (const QString& name : removed) {
            QVERIFY2(!QFileInfo::exists(place + name), qPrintable(name + " is left"));
        }
        for (const QString& name : kept) {
            QVERIFY2(QFileInfo::exists(place + name), qPrintable(name + " was removed"));
        }
    }

    // A first generation that cannot be written leaves no history folder
    // (an empty one is a history other tools refuse); a later one that
    // fails leaves the history as it was.
    void failedWriteLeavesNoEmptyHistory()
    {
        QVERIFY(Fixture::write(folder + "A.MP4", "a"));
        struct rlimit before;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = before;
        tiny.rlim_cur = TinyFileLimit;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        ManifestFolder first = ManifestFolder::open(folder);
        QVERIFY(first.record("A.MP4", 1, QDateTime(), "0123456789abcdef",
                             ManifestRecord::Action::Original, QDateTime::currentDateTime()));
        const bool written = first.commit();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY2(!written, "a generation past the file limit was written");
        QCOMPARE(first.writeError(), EFBIG);
        QVERIFY2(!QFileInfo::exists(folder + "ascmhl"), "the failed first generation left ascmhl/");

        QVERIFY(Fixture::record(folder, {"A.MP4"}));
        const QMap<QString, QByteArray> history = Fixture::snapshot(folder + "ascmhl");
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        std::signal(SIGXFSZ, SIG_IGN);
        ManifestFolder second = ManifestFolder::open(folder);
        QVERIFY(second.record("A.MP4", 1, QDateTime(), "0123456789abcdef",
                              ManifestRecord::Action::Verified, QDateTime::currentDateTime()));
        const bool again = second.commit();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        QVERIFY(!again);
        QCOMPARE(Fixture::snapshot(folder + "ascmhl"), history);
    }

    // A folder passed back and forth: the reference records it with an
    // ignore pattern while a transfer's part is there, the program adds a
    // generation, the reference finds nothing new or missing, verifies and
    // adds one in another format, and the program verifies it all.
    void referenceRoundTrip()
    {
        const QString why = Fixture::whyNoReference();
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        const QString top = QDir::cleanPath(folder);
        QVERIFY(Fixture::write(folder + "A.MP4", content(3000, 1)));
        QVERIFY(Fixture::write(folder + "x.tmp", "scratch"));
        QVERIFY(Fixture::write(folder + ".partial/B.MP4.part", "part"));
        QString said;
        QCOMPARE(Fixture::reference({"create", "-h", "md5", "-i", "*.tmp", top}, &said), 0);
        ManifestVerify verify = verifyNow();
        QVERIFY2(verify.ok(), qPrintable(lines(verify).join("; ")));
        QCOMPARE(verify.checks.size(), 1);
        QCOMPARE(verify.checks.first().expected.format, Format::Md5);

        // The transfer resumed and done: the part is gone, the copy there.
        QVERIFY(QFile::remove(folder + ".partial/B.MP4.part"));
        QVERIFY(Fixture::write(folder + "B.MP4", content(4000, 2)));
        QVERIFY(Fixture::record(folder, {"B.MP4"}));
        const QString ours =
            folder + "ascmhl/" + ManifestHistory::read(folder).generations().last().fileName;
        QCOMPARE(Fixture::reference({"debug", "xsd-schema-check", ours}, &said), 0);
        QVERIFY2(Fixture::reference({"diff", top}, &said) == 0, qPrintable(said));
        QVERIFY2(Fixture::reference({"debug", "verify", top}, &said) == 0, qPrintable(said));
        QVERIFY2(Fixture::reference({"create", "-h", "xxh3", top}, &said) == 0, qPrintable(said));

        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.generations().size(), 3);
        QVERIFY2(history.ignorePatterns().contains("*.tmp") &&
                     history.ignorePatterns().contains(".partial/"),
                 qPrintable(history.ignorePatterns().join(" ")));
        verify = ManifestVerify::of(folder, history);
        QVERIFY2(verify.ok(), qPrintable(lines(verify).join("; ")));
        QCOMPARE(verify.checks.size(), 2);

        // A changed byte: both tools find it.
        QByteArray b = content(4000, 2);
        b[100] = char(b.at(100) ^ 1);
        QVERIFY(Fixture::write(folder + "B.MP4", b));
        verify = verifyNow();
        QCOMPARE(verify.checks.at(1).result, Result::HashDiffers);
        QVERIFY(Fixture::reference({"debug", "verify", top}, &said) != 0);
    }
};

QTEST_GUILESS_MAIN(tst_ManifestInterop)
#include "tst_manifestinterop.moc"
