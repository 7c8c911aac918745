#include "BatchEngine.h"
#include "BenchCamera.h"
#include "DownloadOutcome.h"
#include "ManifestHistory.h"
#include "ManifestVerify.h"
#include "ScriptedBody.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

namespace {
constexpr int BatchWaitMs = 30000;
constexpr int RecordingBytes = 200 * 1000;
const char Template[] = "{date}_{job}/DIVE{dive}";
const char* const Recordings[] = {"20261218_101530.MP4", "20261218_104500.MP4"};
} // namespace

// A batch with a folder template against the bench camera: each batch stores
// into its own dive folder under the download folder and under the backup
// folder, each a whole offload with its own history.
class tst_DiveFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondDiveOfTheDay();

private:
    // One batch of every recording with the template on this day; the
    // engine's dive folder, or empty after saying why.
    QString runBatch(const QString& download, const QString& backup, const QDate& date);

    BenchCamera camera;
    QByteArray recording;
};

void tst_DiveFolders::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    const QString card = QDir::homePath() + "/card";
    QVERIFY(QDir().mkpath(card));
    recording = ScriptedBody::pattern(RecordingBytes);
    for (const char* name : Recordings) {
        QVERIFY2(TestEnvironment::writeFile(card + "/" + name, recording),
                 "the card's recording must be written");
    }
    QVERIFY2(camera.start(card), qPrintable(camera.error()));
}

void tst_DiveFolders::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not quit");
}

QString tst_DiveFolders::runBatch(const QString& download, const QString& backup, const QDate& date)
{
    BatchEngine engine("127.0.0.1", camera.port(), QStringList{download, backup});
    // A time and a vehicle the template does not use: only the day counts.
    engine.setDiveFolder(Template, {date, QTime(23, 59), "NORTH/7", "ROV"});
    QVector<BatchFile> files;
    for (const char* name : Recordings) {
        files << BatchFile{name, RecordingBytes, QDateTime()};
    }
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QSignalSpy refused(&engine, &BatchEngine::refused);
    if (!engine.start(files)) {
        qWarning("the batch did not start");
        return QString();
    }
    if (!finished.wait(BatchWaitMs) || !refused.isEmpty()) {
        qWarning("the batch did not finish");
        return QString();
    }
    for (const BatchOutcome& outcome : engine.outcomes()) {
        if (outcome.result != DownloadOutcome::Downloaded) {
            qWarning("%s was not stored", qPrintable(outcome.name));
            return QString();
        }
    }
    for (const QString& folder : engine.folders()) {
        if (!folder.endsWith(engine.diveFolder() + "/")) {
            qWarning("the batch's folder %s is not its dive folder", qPrintable(folder));
            return QString();
        }
    }
    return engine.diveFolder();
}

void tst_DiveFolders::secondDiveOfTheDay()
{
    const QString download = QDir::homePath() + "/dives/";
    const QString backup = QDir::homePath() + "/backup/";
    QVERIFY(QDir().mkpath(backup));
    // Not today: the day is the one handed in.
    const QDate day(2026, 12, 18);
    const QString first = runBatch(download, backup, day);
    // The job's "/" makes no further folder.
    QCOMPARE(first, QStringLiteral("2026-12-18_NORTH-7/DIVE01"));
    const QString second = runBatch(download, backup, day);
    QCOMPARE(second, QStringLiteral("2026-12-18_NORTH-7/DIVE02"));
    const QString nextDay = runBatch(download, backup, day.addDays(1));
    QCOMPARE(nextDay, QStringLiteral("2026-12-19_NORTH-7/DIVE01"));

    for (const QString& root : {download, backup}) {
        for (const QString& dive : {first, second, nextDay}) {
            const QString folder = root + dive;
            for (const char* name : Recordings) {
                QFile copy(folder + "/" + name);
                QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(folder + " lacks " + name));
                QVERIFY2(copy.readAll() == recording, qPrintable(copy.fileName() + " differs"));
            }
            // Each dive folder is an offload of its own: its history holds
            // its recordings, and verifies with nothing left over.
            const ManifestHistory history = ManifestHistory::read(folder);
            QVERIFY2(history.state() == ManifestHistory::State::Readable,
                     qPrintable(folder + " has no readable history"));
            const ManifestVerify verify = ManifestVerify::of(folder, history);
            QVERIFY2(verify.ok(), qPrintable(folder + " does not verify against its history"));
            QCOMPARE(verify.checks.size(), int(std::size(Recordings)));
        }
        // Nothing of the batches lands in the folder itself.
        QVERIFY2(!QFileInfo::exists(root + "ascmhl"),
                 qPrintable(root + " got a history of its own"));
        for (const char* name : Recordings) {
            QVERIFY2(!QFileInfo::exists(root + name), qPrintable(root + " got " + name));
        }
    }
}

QTEST_GUILESS_MAIN(tst_DiveFolders)
#include "tst_divefolders.moc"
