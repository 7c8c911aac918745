/*
 * Runs BatchEngine over loopback against a scripted camera and checks order, outcomes, cancelling
 * and progress. A test picks file numbers, and the helpers turn a number into a name, a body and a
 * batch entry; serve() turns the requested name back into the number to choose its answer. The
 * engine writes into a temporary folder made for the test. Signal spies are attached before
 * start(), and the results are read from the engine once finished has arrived.
 */
#include "BatchEngine.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The download batch without a window: the engine against a scripted camera.

using S = ScriptedHttpPeer;

namespace {
// Slow files need far less: F0 and F1 together take about 3.7 seconds.
constexpr int BatchWaitMs = 20000;
const QByteArray FilePath = "/sd/DCIM/100PELAG/";

// Each file has its own length, 3000 bytes for F0 up to 6000 for F3, so one file stored in place
// of another shows.
QByteArray bodyOf(int file)
{
    return ScriptedBody::pattern(3000 + 1000 * file).right(3000 + 1000 * file);
}

QByteArray ok(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// serve() and gets() take this name apart again: both rely on the number standing between the last
// F and the first dot after it.
QString nameOf(int file)
{
    return QString("F%1.MP4").arg(file);
}
} // namespace

class tst_BatchEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outcomes_data();
    void outcomes();
    void cancelKeepsThePartAndStartsNothing();
    void progressIsSpacedAndWhole();

private:
    // Serves F0..F3 whole; a file in `notFound` gets a 404, one in `slow`
    // comes a piece every 100 ms.
    void serve(ScriptedHttpPeer& camera, const QList<int>& notFound = {},
               const QList<int>& slow = {});
    QVector<BatchFile> filesOf(const QList<int>& files) const;
    QString gets(const ScriptedHttpPeer& camera) const;
};

void tst_BatchEngine::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

// The lists are copied into the responder, which is called after this returns. A file in both
// lists gets the 404, because that is tested first.
void tst_BatchEngine::serve(ScriptedHttpPeer& camera, const QList<int>& notFound,
                            const QList<int>& slow)
{
    camera.setResponder([notFound, slow](const QByteArray& target) {
        // A target ending in /F2.MP4 leaves "2.MP4" after the last F, then "2" before the dot.
        // Text that is no number reads as 0.
        const int file = target.mid(target.lastIndexOf('F') + 1).split('.').first().toInt();
        if (notFound.contains(file)) {
            return S::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        if (slow.contains(file)) {
            const QByteArray reply = ok(bodyOf(file));
            S::Script script;
            // F0's reply is 60 bytes of header and 3000 of body: 16 pieces, so about 1.6 seconds.
            // The first piece already carries 140 bytes of the body.
            for (int at = 0; at < reply.size(); at += 200) {
                script.push_back(S::send(reply.mid(at, 200)));
                script.push_back(S::pause(100));
            }
            script.push_back(S::close());
            return script;
        }
        return S::reply(ok(bodyOf(file)));
    });
}

// The size given is that of the body serve() sends, also for a file that will get a 404.
QVector<BatchFile> tst_BatchEngine::filesOf(const QList<int>& files) const
{
    QVector<BatchFile> batch;
    for (const int file : files) {
        BatchFile entry;
        entry.name = nameOf(file);
        entry.size = bodyOf(file).size();
        batch << entry;
    }
    return batch;
}

// The files the camera was asked for, in order, as "F2 F0".
QString tst_BatchEngine::gets(const ScriptedHttpPeer& camera) const
{
    // Cuts each target to the part after the last slash and before the dot. A file asked for twice
    // would appear twice.
    QStringList names;
    for (const QByteArray& target : camera.targets()) {
        names << QString::fromLatin1(target.mid(target.lastIndexOf('/') + 1)).section('.', 0, 0);
    }
    return names.join(' ');
}

void tst_BatchEngine::outcomes_data()
{
    QTest::addColumn<QList<int>>("batch");
    QTest::addColumn<QList<int>>("notFound");
    QTest::addColumn<QList<int>>("alreadyThere"); // stored before, with the camera's size
    QTest::addColumn<QList<int>>("namesakes");    // a local file of the name, another size
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("results"); // per file: result, local name

    QTest::newRow("in the given order")
        << QList<int>{2, 0, 1} << QList<int>{} << QList<int>{} << QList<int>{} << "F2 F0 F1"
        << QStringList{"0 F2.MP4", "0 F0.MP4", "0 F1.MP4"};
    // The failed file keeps its place and its local name in the outcomes, and F0 after it is still
    // fetched.
    QTest::newRow("a 404 fails that file alone")
        << QList<int>{3, 1, 0} << QList<int>{1} << QList<int>{} << QList<int>{} << "F3 F1 F0"
        << QStringList{"0 F3.MP4", "2 F1.MP4", "0 F0.MP4"};
    // F0 has result 1 and no request, so only F1 appears in the asked column.
    QTest::newRow("nothing fetched twice")
        << QList<int>{0, 1} << QList<int>{} << QList<int>{0} << QList<int>{} << "F1"
        << QStringList{"1 F0.MP4", "0 F1.MP4"};
    // The download gets a number before the extension, since F2.MP4 is taken.
    QTest::newRow("a namesake of another size stays")
        << QList<int>{2} << QList<int>{} << QList<int>{} << QList<int>{2} << "F2"
        << QStringList{"0 F2-1.MP4"};
}

// Every file ends with one outcome, in the batch's order; the batch ends once.
void tst_BatchEngine::outcomes()
{
    QFETCH(QList<int>, batch);
    QFETCH(QList<int>, notFound);
    QFETCH(QList<int>, alreadyThere);
    QFETCH(QList<int>, namesakes);
    QFETCH(QString, asked);
    QFETCH(QStringList, results);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.path() + "/";
    // A namesake holds 14 bytes where the camera's F2 has 5000, so the sizes cannot match. Each
    // file is closed at the end of its round, which puts its bytes on disk before the engine
    // starts.
    for (const int file : alreadyThere + namesakes) {
        QFile local(path + nameOf(file));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(alreadyThere.contains(file) ? bodyOf(file) : QByteArray("someone's file"));
    }
    ScriptedHttpPeer camera;
    serve(camera, notFound);
    BatchEngine engine("127.0.0.1", camera.port(), path);
    QSignalSpy started(&engine, &BatchEngine::fileStarted);
    QSignalSpy done(&engine, &BatchEngine::fileDone);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY2(engine.start(filesOf(batch)), "the batch did not start");
    // Refused while the first batch runs. The counts below would exceed the batch size if it had
    // added files.
    QVERIFY2(!engine.start(filesOf(batch)), "a second batch started beside the first");
    // wait() sees only signals that arrive while it waits, so the batch must not finish inside
    // start().
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    QCOMPARE(finished.size(), 1);
    // Files already stored and files that fail also give one fileStarted and one fileDone each.
    QCOMPARE(started.size(), batch.size());
    QCOMPARE(done.size(), batch.size());
    QCOMPARE(gets(camera), asked);
    QStringList got;
    for (const BatchOutcome& outcome : engine.outcomes()) {
        got << QString::number(outcome.result) + " " + outcome.localName;
    }
    QCOMPARE(got, results);
    for (const BatchOutcome& outcome : engine.outcomes()) {
        if (outcome.stored()) {
            QFile local(path + outcome.localName);
            QVERIFY(local.open(QIODevice::ReadOnly));
            // The outcome's index is a position in the batch, not a file number: in the batch 2,
            // 0, 1 index 0 means F2.
            QVERIFY2(local.readAll() == bodyOf(batch.at(outcome.index)),
                     qPrintable(outcome.localName + " is not the camera's file"));
        }
    }
    QVERIFY(!engine.running());
}

// Cancel stops the transfer in progress, keeps what came for a resume and
// starts no further file; the files not started are never asked for.
void tst_BatchEngine::cancelKeepsThePartAndStartsNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ScriptedHttpPeer camera;
    // Only F0 is slow, which leaves time to cancel in the middle of it.
    serve(camera, {}, {0});
    BatchEngine engine("127.0.0.1", camera.port(), folder.path() + "/");
    QSignalSpy progress(&engine, &BatchEngine::fileProgress);
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({0, 1, 2})));
    // Waits until some bytes of F0 have come; a cancel before that could leave no part to look
    // for.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(1).toLongLong() > 0,
                             BatchWaitMs);
    QElapsedTimer clock;
    clock.start();
    engine.cancel();
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end after Cancel");
    // A whole F0 takes about 1.6 seconds, so the limit tells a stopped transfer from one that was
    // allowed to run out.
    QVERIFY2(clock.elapsed() < 1000, "the cancel was not prompt");

    QCOMPARE(gets(camera), QString("F0"));
    QCOMPARE(engine.outcomes().at(0).result, int(DownloadOutcome::Cancelled));
    // Files never reached keep Pending and are not marked as cancelled.
    QCOMPARE(engine.outcomes().at(1).result, BatchOutcome::Pending);
    QCOMPARE(engine.outcomes().at(2).result, BatchOutcome::Pending);
    const QStringList parts = QDir(folder.path() + "/.partial").entryList(QDir::Files);
    // Also guards the next line: first() on an empty list is not allowed, and a failed compare
    // leaves the test here.
    QCOMPARE(parts.size(), 1);
    QVERIFY2(parts.first().startsWith("F0.MP4."), "the part is not F0's");
}

// The progress reports are at least ProgressIntervalMs apart and their
// figures add up: the last one before the end counts every byte stored.
void tst_BatchEngine::progressIsSpacedAndWhole()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ScriptedHttpPeer camera;
    serve(camera, {}, {0, 1});
    BatchEngine engine("127.0.0.1", camera.port(), folder.path() + "/");
    // Filled together, so that at[i] is the time at which reports[i] came.
    QVector<qint64> at;
    QVector<BatchProgress> reports;
    QElapsedTimer clock;
    clock.start();
    connect(&engine, &BatchEngine::progressed, this, [&](const BatchProgress& now) {
        at << clock.elapsed();
        reports << now;
    });
    QSignalSpy finished(&engine, &BatchEngine::finished);
    QVERIFY(engine.start(filesOf({0, 1})));
    QVERIFY2(finished.wait(BatchWaitMs), "the batch did not end");

    // With fewer reports the spacing loop below would have next to nothing to compare.
    QVERIFY2(reports.size() >= 3, "too few progress reports for a slow batch");
    for (int i = 1; i < at.size(); ++i) {
        // The 5 ms of slack allows for times taken on receipt and cut to whole milliseconds.
        QVERIFY2(
            at.at(i) - at.at(i - 1) >= BatchEngine::ProgressIntervalMs - 5,
            qPrintable(QStringLiteral("two reports %1 ms apart").arg(at.at(i) - at.at(i - 1))));
    }
    // 3000 and 4000 bytes, so 7000. Each report must carry this total for the whole batch, not the
    // size of the current file.
    const qint64 total = bodyOf(0).size() + bodyOf(1).size();
    for (const BatchProgress& now : reports) {
        QCOMPARE(now.count, 2);
        QCOMPARE(now.total, total);
        QVERIFY(now.done <= total);
        QVERIFY(now.name == nameOf(0) || now.name == nameOf(1));
    }
    // Asked of the engine after the end, because the loop above only checks that no report exceeds
    // the total.
    QCOMPARE(engine.progress().done, total);
}

// No window is needed, but the engine's signals and the spies' waits need the event loop of the
// application object this creates.
QTEST_GUILESS_MAIN(tst_BatchEngine)
#include "tst_batchengine.moc"
