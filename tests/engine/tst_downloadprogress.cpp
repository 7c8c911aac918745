#include "DownloadFileThread.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
constexpr int WaitMs = 10000;
constexpr qint64 Announced = 1000LL * 1000 * 1000;
} // namespace

// Takes the thread's reports on the test's thread, as the window does.
class ProgressRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QPair<qint64, qint64>> reports;

signals:
    void noted();

public slots:
    void note(qint64 bytesRead, qint64 totalBytes)
    {
        reports.append({bytesRead, totalBytes});
        emit noted();
    }
};

// How the download thread spaces its progress reports when the body comes in
// pieces, with the camera played by a server whose every write the test
// chooses.
class tst_DownloadProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void piecesAfterAPauseAreReported_data();
    void piecesAfterAPauseAreReported();

private:
    QTcpServer server;
};

void tst_DownloadProgress::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY(server.listen(QHostAddress::LocalHost));
    TestEnvironment::writeLoopbackSettings({server.serverPort(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, int(server.serverPort()));
}

void tst_DownloadProgress::piecesAfterAPauseAreReported_data()
{
    QTest::addColumn<QList<int>>("pieces");
    // Each piece is far below a hundredth of the announced total and comes
    // right after the report of the one before, inside the report interval:
    // only the thread's own timing can bring its count to the window.
    QTest::newRow("one more piece") << QList<int>{1000, 5000};
    QTest::newRow("three more pieces") << QList<int>{1, 2, 3000, 7};
}

void tst_DownloadProgress::piecesAfterAPauseAreReported()
{
    QFETCH(QList<int>, pieces);
    DownloadFileThread thread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                              TestEnvironment::downloadFolder());
    thread.fileName = QStringLiteral("E.MP4");
    ProgressRecorder recorder;
    connect(&thread, &DownloadFileThread::updateDownloadFileProgress, &recorder,
            &ProgressRecorder::note);
    QSignalSpy noted(&recorder, &ProgressRecorder::noted);
    const auto& reports = recorder.reports;
    thread.start();
    QVERIFY2(server.waitForNewConnection(WaitMs), "the thread did not connect");
    QTcpSocket* camera = server.nextPendingConnection();
    QVERIFY(camera);
    QTRY_VERIFY_WITH_TIMEOUT(camera->bytesAvailable() > 0 || camera->canReadLine(), WaitMs);
    camera->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(Announced) +
                  "\r\n\r\n");

    qint64 sent = 0;
    for (int piece : pieces) {
        // Written the moment the report of the bytes before arrives.
        camera->write(QByteArray(piece, 'x'));
        QVERIFY(camera->waitForBytesWritten(WaitMs));
        sent += piece;
        while (reports.isEmpty() || reports.last().first != sent) {
            QVERIFY2(noted.wait(WaitMs),
                     qPrintable(QStringLiteral("%1 bytes sent, not reported").arg(sent)));
        }
        QCOMPARE(reports.last().second, Announced);
    }
    QVERIFY2(thread.isRunning(), "the transfer waits for the rest of the body");
    for (int i = 1; i < reports.size(); ++i) {
        QVERIFY2(reports.at(i).first > reports.at(i - 1).first, "a report without new bytes");
    }
    // The destructor stops the transfer; the camera sees the connection end.
    delete camera;
}

QTEST_GUILESS_MAIN(tst_DownloadProgress)
#include "tst_downloadprogress.moc"
