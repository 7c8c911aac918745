/*
 * Records entries in a folder's manifest, commits them as numbered generation files under ascmhl,
 * and reads the result back from disk. The usual path is open, record, commit: open loads the
 * history, record collects a batch, and commit writes the batch as one generation and adds it to
 * the chain file. Reading again through ManifestHistory then shows what was really stored, not
 * what the writer still held in memory. Other tests start from generations and chains made by the
 * fixture, intact or damaged, and compare snapshots taken before and after. The tests share one
 * scratch folder, emptied before each row.
 */
#include "C4Id.h"
#include "ManifestFixture.h"
#include "ManifestFolder.h"
#include "ManifestHistory.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Action = ManifestRecord::Action;
using State = ManifestHistory::State;
using Problem = ManifestHistory::Problem;
namespace Fixture = ManifestFixture;

// Needed for Problem to be a column type in the table of damaged histories.
Q_DECLARE_METATYPE(ManifestHistory::Problem)

namespace {
// A folder name with a space, a dash and CJK: it is part of each file's name.
const char FolderName[] = "Dive 7 – 海";
// Both are 16 lower-case digits, the form that record() takes; refusedEntries() shows a shorter
// one and one in capitals turned away.
const char Hex1[] = "0123456789abcdef";
const char Hex2[] = "fedcba9876543210";

// A moment on one fixed day with a fixed offset from UTC, so results don't depend on the machine's
// time zone. With the default of one hour, at(10, 15, 30) is 09:15:30 UTC.
QDateTime at(int hour, int minute, int second, int offsetSeconds = 3600)
{
    return QDateTime(QDate(2026, 12, 18), QTime(hour, minute, second), Qt::OffsetFromUTC,
                     offsetSeconds);
}
} // namespace

// A folder's manifest: generations added and read back, another tool's
// history continued without touching what it wrote, one that cannot be read
// left alone, and what is written valid by the published schema.
class tst_ManifestFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch;
    QString folder;
    // Not made by init(), so a test can tell whether the code under test created it.
    QString place;

private slots:
    void initTestCase() { QVERIFY2(TestEnvironment::isIsolated(), "run under tests/isolate.sh"); }

    void init()
    {
        // The name goes through fromUtf8 because it holds characters outside ASCII, and it turns
        // up again in the names of the generation files.
        folder = scratch.path() + "/" + QString::fromUtf8(FolderName) + "/";
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        place = folder + "ascmhl/";
    }

    void twoGenerationsReadBack()
    {
        // XML's own characters and non-ASCII text in names, and a subfolder.
        const QString odd = QString::fromUtf8("a&b <c> \"d\" 'e' 海藻.MP4");
        const QString nested = QStringLiteral("clips/B0002.MP4");
        ManifestFolder first = ManifestFolder::open(folder);
        // A folder without a manifest is a normal start, distinct from one whose manifest can't be
        // read.
        QCOMPARE(first.history().state(), State::None);
        QVERIFY(first.record(odd, 3000, at(10, 0, 1), Hex1, Action::Original, at(10, 15, 0)));
        // An empty file is a valid entry: size 0 must come back as 0 and not be taken for an
        // unknown size.
        QVERIFY(first.record(nested, 0, at(10, 0, 2), Hex2, Action::Original, at(10, 15, 1)));
        QVERIFY2(first.commit(at(10, 15, 30)), qPrintable(first.writeFile()));
        // The name's moment is UTC.
        const QString one = QString::fromUtf8("0001_Dive 7 – 海_2026-12-18_091530Z.mhl");
        QCOMPARE(first.lastGeneration(), one);
        // Kept to prove below that the second commit leaves the first file byte for byte as it
        // was.
        const QByteArray oneBytes = Fixture::read(place + one);
        QVERIFY(!oneBytes.isEmpty());

        // Opened anew, so the number 2 must come from what is on disk and not from the first
        // object.
        ManifestFolder second = ManifestFolder::open(folder);
        QCOMPARE(second.history().state(), State::Readable);
        QCOMPARE(second.history().nextNumber(), 2);
        QVERIFY(second.record(odd, 3000, at(10, 0, 1), Hex1, Action::Verified, at(11, 0, 0)));
        QVERIFY(second.record("C.MP4", 7, QDateTime(), Hex2, Action::Original, at(11, 0, 1)));
        // Five hours behind UTC this time: 11:00:05 becomes 160005 in the file name, so the offset
        // of the given moment is used and not a fixed one.
        QVERIFY(second.commit(at(11, 0, 5, -5 * 3600)));
        QCOMPARE(second.lastGeneration(),
                 QString::fromUtf8("0002_Dive 7 – 海_2026-12-18_160005Z.mhl"));
        QVERIFY2(Fixture::read(place + one) == oneBytes, "an earlier generation was rewritten");

        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), State::Readable);
        QCOMPARE(history.generations().size(), 2);
        for (const ManifestHistory::Generation& generation : history.generations()) {
            // The C4 held for each generation must match one computed here from the file's bytes.
            QCOMPARE(generation.c4, C4Id::of(Fixture::read(place + generation.fileName)));
        }
        // Two entries from each generation make four records, though there are only three paths,
        // as the odd name was recorded twice.
        QCOMPARE(history.records().size(), 4);
        // The paths come back sorted by character code, not in the order recorded: capital C comes
        // before small a, and that before small c.
        QCOMPARE(history.paths(), (QStringList{"C.MP4", odd, nested}));
        const ManifestRecord* last = history.last(odd);
        QVERIFY(last != nullptr);
        QCOMPARE(last->action, Action::Verified);
        QCOMPARE(last->generation, 2);
        QCOMPARE(last->size, qint64(3000));
        // QDateTime compares the instants, so this holds whatever offset the stored text was read
        // back with.
        QCOMPARE(last->lastModified, at(10, 0, 1));
        QCOMPARE(last->hashDate, at(11, 0, 0));
        QCOMPARE(last->xxh64, QString(Hex1));
        // The older entry for the same path stays in the list; a newer one doesn't replace it
        // there.
        QCOMPARE(history.records().first().action, Action::Original);
        QCOMPARE(history.last(nested)->size, qint64(0));
        // The second generation doesn't name this file, so its last entry is still the one from
        // the first.
        QCOMPARE(history.last(nested)->generation, 1);
        QVERIFY2(!history.last("C.MP4")->lastModified.isValid(), "no moment was given");
    }

    // The schema's element order and mandatory parts, for every kind of entry.
    void validBySchema()
    {
        // The fixture gives a reason when it can't check against the schema; the test is then
        // skipped with that reason, not failed.
        const QString why = Fixture::whyNoSchemaCheck();
        if (!why.isEmpty()) {
            QSKIP(qPrintable(why));
        }
        ManifestFolder manifest = ManifestFolder::open(folder);
        QVERIFY(manifest.record(QString::fromUtf8("x&<>\"'海.MP4"), 12, at(9, 1, 2), Hex1,
                                Action::Original, at(9, 30, 0)));
        // Neither moment is given here, so the output must be valid without a modification time
        // and with an invalid hash date passed in.
        QVERIFY(manifest.record("sub/y.MP4", 5, QDateTime(), Hex2, Action::Verified, QDateTime()));
        QVERIFY(manifest.commit(at(9, 30, 1)));
        // The same object goes on after a commit: the earlier batch is done with, and this entry
        // ends up in a second generation. The 250 milliseconds try a time that isn't a whole
        // second.
        QVERIFY(manifest.record("z.MP4", 9, at(9, 1, 2).addMSecs(250), Hex2, Action::Failed,
                                at(9, 40, 0)));
        QVERIFY(manifest.commit(at(9, 40, 1)));
        const QStringList generations = QDir(place).entryList({"*.mhl"}, QDir::Files);
        QCOMPARE(generations.size(), 2);
        for (const QString& name : generations) {
            // The flag tells the fixture which kind of file it has: false for a generation, true
            // for the chain.
            const QString complaint = Fixture::schemaComplaint(place + name, false);
            QVERIFY2(complaint.isEmpty(), qPrintable(name + ": " + complaint));
        }
        const QString complaint = Fixture::schemaComplaint(place + "ascmhl_chain.xml", true);
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
    }

    void otherToolsHistoryContinued_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("orphan");
        // The number that the next commit must take is one more than the highest in use, not the
        // count plus one: 1 and 4 give 5, and a stray file numbered 7 gives 8.
        QTest::addColumn<int>("next");
        QTest::newRow("its default namespace") << QString() << QList<int>{1} << QString() << 2;
        QTest::newRow("a prefixed root") << "d" << QList<int>{1, 2} << QString() << 3;
        QTest::newRow("numbers with a gap") << QString() << QList<int>{1, 4} << QString() << 5;
        // A generation its writer did not get into the chain keeps its number.
        QTest::newRow("a file the chain does not name")
            << QString() << QList<int>{1} << "0007_x_2025-01-02_040000Z.mhl" << 8;
    }

    void otherToolsHistoryContinued()
    {
        QFETCH(QString, prefix);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, orphan);
        QFETCH(int, next);
        QList<QPair<int, QString>> generations;
        for (const int number : numbers) {
            // The number is padded to four digits, and the day counts the files made so far. In
            // the row with a gap, number 4 is the second file and is named
            // 0004_Other_2025-01-02_030405Z.mhl.
            const QString name = QString::asprintf("%04d_Other_2025-01-0%d_030405Z.mhl", number,
                                                   int(generations.size()) + 1);
            // The second generation of another tool names A again.
            QVERIFY(Fixture::write(
                place + name,
                Fixture::otherGeneration(
                    {"A0001.MP4|3000|" + QString::number(number) + "ABCDEF", "sub/&B.MP4|12"})));
            generations << qMakePair(number, name);
        }
        if (!orphan.isEmpty()) {
            QVERIFY(Fixture::write(place + orphan, Fixture::otherGeneration({"Q.MP4|1|1"})));
        }
        // Made once the generation files are in place. The orphan isn't in the list, so the chain
        // doesn't name it.
        const QByteArray chain = Fixture::chain(generations, folder, prefix);
        QVERIFY(Fixture::write(place + "ascmhl_chain.xml", chain));
        // Taken before open(), so a change made by merely opening the folder would show up too.
        const QMap<QString, QByteArray> before = Fixture::snapshot(place);

        ManifestFolder manifest = ManifestFolder::open(folder);
        QCOMPARE(manifest.history().state(), State::Readable);
        QCOMPARE(manifest.history().nextNumber(), next);
        // Its entries: capitals and left-out zeros read as the 16 digits.
        const ManifestRecord* a = manifest.recordOf("A0001.MP4");
        QVERIFY(a != nullptr);
        // Nine zeros, the generation's digit and abcdef make 16. With generation 4 the fixture
        // wrote 4ABCDEF, which has to read as 0000000004abcdef. It also shows that the newest
        // entry is the one returned.
        QCOMPARE(a->xxh64, "000000000" + QString::number(numbers.last()) + "abcdef");
        QCOMPARE(a->size, qint64(3000));
        QCOMPARE(a->generation, numbers.last());
        QCOMPARE(a->lastModified, QDateTime(QDate(2025, 1, 2), QTime(0, 0), Qt::UTC));
        QVERIFY2(manifest.recordOf("sub/&B.MP4") != nullptr, "an entry without XXH64 is kept");
        QVERIFY(manifest.recordOf("sub/&B.MP4")->xxh64.isEmpty());
        QVERIFY2(manifest.recordOf("Q.MP4") == nullptr, "the chain does not name that file");

        // Size and path agree with the foreign entry but the hash is another, so the final reading
        // can tell this entry from theirs.
        QVERIFY(
            manifest.record("A0001.MP4", 3000, at(8, 0, 0), Hex1, Action::Verified, at(12, 0, 0)));
        QVERIFY2(manifest.commit(at(12, 0, 1)), qPrintable(manifest.writeFile()));
        QVERIFY(manifest.lastGeneration().startsWith(QString::asprintf("%04d_", next)));

        // Nothing of theirs changed; the chain is theirs with one entry more.
        const QMap<QString, QByteArray> after = Fixture::snapshot(place);
        // The chain is left out here because it has to grow; it is compared by its text further
        // down.
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (it.key() != "ascmhl_chain.xml") {
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + " changed"));
            }
        }
        // One file more, the new generation. The chain is written under its old name and no
        // temporary file may stay behind.
        QCOMPARE(after.size(), before.size() + 1);
        const QByteArray newChain = after.value("ascmhl_chain.xml");
        // The closing tag has to carry the prefix of the root: </d:ascmhldirectory> for the row
        // with d, and no prefix when it is empty.
        const QByteArray end =
            "</" + (prefix.isEmpty() ? QByteArray() : prefix.toUtf8() + ":") + "ascmhldirectory>\n";
        // Makes sure that the fixture's chain ends as assumed; otherwise cutting off that many
        // bytes would compare the wrong part.
        QVERIFY(chain.endsWith(end));
        // Everything ahead of the closing tag must be the same bytes, so the new entry can only go
        // between that text and the tag.
        QVERIFY2(newChain.startsWith(chain.left(chain.size() - end.size())),
                 "the chain's earlier text must stay as it was");
        QVERIFY(newChain.endsWith(end));

        const ManifestHistory history = ManifestHistory::read(folder);
        QCOMPARE(history.state(), State::Readable);
        QCOMPARE(history.generations().size(), numbers.size() + 1);
        QCOMPARE(history.generations().last().number, next);
        QCOMPARE(history.last("A0001.MP4")->action, Action::Verified);
        QCOMPARE(history.last("A0001.MP4")->xxh64, QString(Hex1));

        // The schema part is an extra here: without the means to check, the rest of the test still
        // counts.
        const QString why = Fixture::whyNoSchemaCheck();
        if (why.isEmpty()) {
            // The foreign generations are checked first, so that an invalid fixture is named as
            // the cause before the chain is looked at.
            for (const auto& generation : generations) {
                const QString complaint =
                    Fixture::schemaComplaint(place + generation.second, false);
                QVERIFY2(complaint.isEmpty(), qPrintable("the fixture itself: " + complaint));
            }
            const QString complaint = Fixture::schemaComplaint(place + "ascmhl_chain.xml", true);
            QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
        }
    }

    void unreadableHistoryLeftAlone_data()
    {
        // A word that stands for one kind of damage or, after chain:, the full text to use as the
        // chain file.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("file");
        const QString chain = "ascmhl/ascmhl_chain.xml";
        const QString generation = "ascmhl/0001_Other_2025-01-01_030405Z.mhl";
        QTest::newRow("chain not XML") << "chain:<ascmhldirectory" << Problem::NotValid << chain;
        QTest::newRow("chain of another kind")
            << "chain:<?xml version=\"1.0\"?><hashlist version=\"2.0\" "
               "xmlns=\"urn:ASC:MHL:v2.0\"/>"
            << Problem::NotValid << chain;
        QTest::newRow("chain with no generation")
            << "chain:<ascmhldirectory xmlns=\"urn:ASC:MHL:DIRECTORY:v2.0\"></ascmhldirectory>"
            << Problem::NotValid << chain;
        QTest::newRow("chain numbers going back") << "renumber" << Problem::NotValid << chain;
        QTest::newRow("chain number out of range") << "huge" << Problem::NotValid << chain;
        QTest::newRow("chain not UTF-8") << "chain-bytes" << Problem::NotValid << chain;
        QTest::newRow("no chain beside generations") << "no-chain" << Problem::Missing << chain;
        QTest::newRow("generation missing") << "no-generation" << Problem::Missing << generation;
        QTest::newRow("generation changed") << "flip" << Problem::C4Differs << generation;
        QTest::newRow("generation not XML") << "bad-generation" << Problem::NotValid << generation;
        QTest::newRow("path out of the folder") << "outside" << Problem::OutsidePath << generation;
        QTest::newRow("ascmhl is a file") << "file" << Problem::NotFolder << "ascmhl";
    }

    void unreadableHistoryLeftAlone()
    {
        QFETCH(QString, damage);
        QFETCH(Problem, problem);
        QFETCH(QString, file);
        const QString name = "0001_Other_2025-01-01_030405Z.mhl";
        QByteArray generation = Fixture::otherGeneration({"A.MP4|3|0123456789abcdef"});
        if (damage == "bad-generation") {
            // Cuts into the closing tag. It is done before the file is written and the chain is
            // made, so the damage is reported as bad XML and not as a differing C4.
            generation.chop(5);
        } else if (damage == "outside") {
            // Also changed ahead of the chain, so the path is what gets the history refused.
            generation.replace("A.MP4", "../../etc/passwd");
        }
        if (damage == "file") {
            QVERIFY(Fixture::write(folder + "ascmhl", "not a folder"));
        } else {
            QVERIFY(Fixture::write(place + name, generation));
            QByteArray chain = Fixture::chain({{1, name}}, folder);
            if (damage.startsWith("chain:")) {
                // Skips the six characters of chain: and takes the rest as it stands.
                chain = damage.mid(6).toUtf8();
            } else if (damage == "renumber") {
                // Both entries name the one file that exists, so the falling order of the numbers,
                // 2 and then 1, is what is wrong with this chain.
                chain = Fixture::chain({{2, name}, {1, name}}, folder);
            } else if (damage == "huge") {
                // The largest value of a 32-bit int: one more for the next generation would
                // overflow.
                chain = Fixture::chain({{2147483647, name}}, folder);
            } else if (damage == "chain-bytes") {
                // The byte 0xFF doesn't occur anywhere in UTF-8, so the text can't be decoded
                // although its tags are intact.
                chain.replace("<path>", "<path>\xff");
            }
            if (damage != "no-chain") {
                QVERIFY(Fixture::write(place + "ascmhl_chain.xml", chain));
            }
            // These two kinds of damage come after the chain is written, so that it still names
            // the file and describes its earlier content.
            if (damage == "no-generation") {
                QVERIFY(QFile::remove(place + name));
            } else if (damage == "flip") {
                // One digit for another keeps the XML well formed and the length the same, so the
                // C4 is what gives the change away.
                generation.replace("cart-7", "cart-8");
                QVERIFY(Fixture::write(place + name, generation));
            }
        }
        // Covers the whole folder and not just ascmhl, as in one row ascmhl is a plain file and a
        // new file could also turn up beside it.
        const QMap<QString, QByteArray> before = Fixture::snapshot(folder);

        ManifestFolder manifest = ManifestFolder::open(folder);
        QCOMPARE(manifest.history().state(), State::Unreadable);
        QCOMPARE(manifest.history().problem(), problem);
        QCOMPARE(manifest.history().problemFile(), file);
        QVERIFY2(manifest.history().records().isEmpty(), "nothing of it may be relied on");
        QVERIFY(!manifest.usable());
        QVERIFY2(!manifest.record("B.MP4", 1, at(1, 0, 0), Hex1, Action::Original, at(1, 0, 0)),
                 "an unreadable history takes no entry");
        // Fails although nothing is pending. On a readable or new folder an empty commit succeeds,
        // as refusedEntries() shows, so the refusal comes from the state of the history.
        QVERIFY(!manifest.commit(at(1, 0, 1)));
        QVERIFY2(Fixture::snapshot(folder) == before, "the history must be left as it was");
        // A line number is asked for only where the content of a file was at fault; a missing or
        // changed file has no such place to point to.
        if (problem == Problem::NotValid) {
            QVERIFY2(manifest.history().problemLine() >= 1, "the line is said");
        }
    }

    void refusedEntries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hex");
        // XML 1.0 can't hold this character even when escaped, so such a name has to be refused
        // before anything is written.
        QTest::newRow("control character") << QString("A\x01.MP4") << QString(Hex1);
        QTest::newRow("up and out") << "../A.MP4" << QString(Hex1);
        QTest::newRow("absolute") << "/tmp/A.MP4" << QString(Hex1);
        QTest::newRow("empty") << QString() << QString(Hex1);
        QTest::newRow("short hash") << "A.MP4"
                                    << "0123";
        QTest::newRow("capital hash") << "A.MP4"
                                      << "0123456789ABCDEF";
    }

    void refusedEntries()
    {
        QFETCH(QString, name);
        QFETCH(QString, hex);
        ManifestFolder manifest = ManifestFolder::open(folder);
        // Each row has just one fault, in the name or in the hash, so the refusal can't be due to
        // the other value.
        QVERIFY(!manifest.record(name, 1, QDateTime(), hex, Action::Original, QDateTime()));
        QCOMPARE(manifest.pending(), 0);
        // An empty batch commits with success but makes no generation, so not even the ascmhl
        // folder appears.
        QVERIFY(manifest.commit(at(1, 0, 0)));
        QVERIFY2(!QFileInfo::exists(folder + "ascmhl"), "nothing recorded, nothing written");
    }

    // The batch's own entry comes before the history's; a name given twice
    // in a batch is one entry.
    void recordOfPrefersTheBatch()
    {
        ManifestFolder manifest = ManifestFolder::open(folder);
        QVERIFY(manifest.record("A.MP4", 1, QDateTime(), Hex1, Action::Original, QDateTime()));
        QVERIFY(manifest.commit(at(1, 0, 0)));
        // With the batch committed, the answer now comes from the history, as its generation
        // number shows.
        QCOMPARE(manifest.recordOf("A.MP4")->generation, 1);
        QVERIFY(manifest.record("A.MP4", 2, QDateTime(), Hex2, Action::Failed, QDateTime()));
        // Takes the place of the entry just before it: one stays pending, with size 3 and not 2,
        // and the failed one never reaches the disk.
        QVERIFY(manifest.record("A.MP4", 3, QDateTime(), Hex2, Action::Verified, QDateTime()));
        QCOMPARE(manifest.pending(), 1);
        QCOMPARE(manifest.recordOf("A.MP4")->size, qint64(3));
        QVERIFY(manifest.commit(at(1, 0, 1)));
        const ManifestHistory history = ManifestHistory::read(folder);
        // One record from each generation. A third would mean that the replaced entry had been
        // written as well.
        QCOMPARE(history.records().size(), 2);
        QCOMPARE(history.last("A.MP4")->action, Action::Verified);
    }
};

// A main() without a GUI application; the moc output included after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_ManifestFolder)
#include "tst_manifestfolder.moc"
