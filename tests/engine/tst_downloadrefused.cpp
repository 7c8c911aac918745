/*
 * Starts one download against a loopback port that refuses connections, then checks the line it
 * prints, its single finished signal and the empty recordings folder. The setup reserves the port
 * and hands it to the settings; the socket stays open until the cleanup, which keeps the port
 * taken. Standard output goes to a temporary file while the thread runs and is put back before the
 * checks.
 */
#include "DownloadFileThread.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The camera's port is bound but nobody listens on it, so every connect is
// refused at once. Its own process, because the settings are read only once.
class tst_DownloadRefused : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedConnectionFinishesWithItsLine();

private:
    // Stays -1 until the socket exists, so the cleanup closes nothing when the setup stopped
    // earlier.
    int blocker = -1;
};

void tst_DownloadRefused::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(blocker >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still zero, so bind picks a free one and getsockname reads back
    // which.
    QVERIFY(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &size) == 0);
    TestEnvironment::writeLoopbackSettings({ntohs(address.sin_port), 9, 9});
    QCOMPARE(Settings::current().cameraPort, int(ntohs(address.sin_port)));
}

void tst_DownloadRefused::cleanupTestCase()
{
    if (blocker >= 0) {
        ::close(blocker);
    }
}

void tst_DownloadRefused::refusedConnectionFinishesWithItsLine()
{
    QTemporaryFile capture(QDir::homePath() + "/stdout.XXXXXX");
    QVERIFY(capture.open());
    // Text still buffered from before would otherwise end up in the capture.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    QVERIFY(saved >= 0);
    QVERIFY(::dup2(capture.handle(), STDOUT_FILENO) >= 0);

    int finished = 0;
    {
        DownloadFileThread thread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                                  TestEnvironment::downloadFolder());
        thread.fileName = QStringLiteral("A.MP4");
        // Queued, so the count rises on the test's thread, in sendPostedEvents below, and not
        // while the download thread runs.
        connect(
            &thread, &DownloadFileThread::downloadFileFinished, this, [&finished] { ++finished; },
            Qt::QueuedConnection);
        thread.start();
        const bool ended = thread.wait(10000);
        QCoreApplication::sendPostedEvents();
        // Flushed while the capture is still in place, and restored before the check, which
        // returns from the function when it fails.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        QVERIFY2(ended, "a refused connection must end the transfer");
    }

    // The duplicated descriptor shares its offset with capture, so the printed text left it at the
    // end.
    capture.seek(0);
    const QByteArray printed = capture.readAll();
    // QtTest writes its own log to standard output too: look for the line.
    QVERIFY2(printed.contains("\nconnect failed, return: -1\n") ||
                 printed.startsWith("connect failed, return: -1\n"),
             printed.constData());
    QVERIFY2(finished == 1, "the batch needs downloadFileFinished after a failed connect");
    const QString dcim =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/DCIM/";
    // Hidden entries count too; a folder that was never created also lists as empty.
    QVERIFY2(QDir(dcim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(),
             "a failed connect left a file");
}

QTEST_GUILESS_MAIN(tst_DownloadRefused)
#include "tst_downloadrefused.moc"
