/*
 * Runs single transfers of DownloadFileThread against a scripted peer on the loopback and checks
 * the request sent, the signals emitted and what is left on the disk. A test sets the peer's
 * reply, calls download(), which blocks until the thread has ended, and then compares the
 * collected Outcome with the contents of the DCIM folder. initTestCase() has to come first,
 * because it points the settings at the peer's port and works out the folder. init() removes that
 * folder before every row, while the peer and its list of requests live on through the whole run.
 * The stop in mid-transfer is tested without download(), since there the thread must be destroyed
 * while it is still receiving.
 */
#include "CameraUrl.h"
#include "DownloadFileThread.h"
#include "ProgressThrottle.h"
#include "ReplyRules.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestDisk.h"
#include "TestEnvironment.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

namespace {

// An upper bound for a whole transfer. The idle time-out of a row has to stay well below it, or
// download() gives up before the thread does.
constexpr int TransferWaitMs = 15000;
// Used where the peer falls silent with the connection open, so those rows end after about a
// second instead of the default time-out.
constexpr int StalledIdleMs = 1000;

using ScriptedBody::chunked;
using ScriptedBody::pattern;

// Global because Qt takes a plain function as message handler, which cannot carry an object of its
// own.
QStringList messages;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

// Every file and folder under a root, for "nothing was written elsewhere".
QStringList tree(const QString& root)
{
    // Hidden and system entries are included, so a stray dot file counts as something written.
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        entries << it.next();
    }
    // The iterator promises no order, and two of these lists are compared with ==.
    entries.sort();
    return entries;
}

// A missing file gives a text of its own rather than nothing: the zero-length row expects an empty
// file, and a file that was never created must not pass for one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// What one transfer reported, in order; each progress pair is the bytes so far and the total. A
// fresh one has finished at 0, which fails the callers' check for exactly 1.
struct Outcome
{
    int finished = 0;
    QList<QPair<qint64, qint64>> progress;
};

class tst_DownloadFileThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void urlParts_data();
    void urlParts();
    void transfer_data();
    void transfer();
    void requestBytes();
    void createsMissingFolder();
    void refusesUnsafeNames_data();
    void refusesUnsafeNames();
    void destroyMidBodyIsPrompt();
    void progressIsCoalesced();

private:
    // The default time-out serves the tests whose peer closes the connection; only rows with a
    // silent peer need a shorter one.
    Outcome download(const QString& name, int idleMs = DownloadFileThread::DefaultIdleTimeoutMs);
    QStringList dcimEntries() const;
    QStringList visibleEntries() const;
    // The hidden entries of DCIM, and the parts in its parts' folder.
    QStringList hiddenEntries() const;
    QStringList partEntries() const;
    QByteArray urlOf(const QByteArray& name) const;

    // One peer for all tests. Its list of requests keeps growing, so tests compare with the count
    // before or look at the last entry.
    ScriptedHttpPeer peer;
    QString desktop;
    // Ends in a slash; file names are appended directly.
    QString dcim;
};

void tst_DownloadFileThread::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(peer.listening(), "the loopback peer could not listen");
    // Written before any transfer, since the tests take the camera's address and port from the
    // environment; the comparison below proves that the settings were taken up.
    TestEnvironment::writeLoopbackSettings({peer.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, peer.port());
    desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // init() deletes the folder below this one with all it holds, so it must be certain that it
    // lies in the test's own HOME.
    QVERIFY2(desktop.startsWith(qEnvironmentVariable("HOME")), "desktop outside the test's HOME");
    dcim = desktop + "/DCIM/";
}

void tst_DownloadFileThread::init()
{
    // An A.MP4 left by an earlier row would push the next one to A-1.MP4, and a part left behind
    // could be resumed.
    QDir(dcim).removeRecursively();
}

// Blocks this thread until the transfer has ended, so no queued report runs in the meantime; all
// are delivered together afterwards and the Outcome is complete on return.
Outcome tst_DownloadFileThread::download(const QString& name, int idleMs)
{
    Outcome outcome;
    DownloadFileThread thread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                              TestEnvironment::downloadFolder());
    // Name and options are set before start(), because the running thread works from them.
    thread.fileName = name;
    // A body of no known size comes near no reserve of the machine's disk.
    thread.options = TestDisk::ample();
    thread.options.idleTimeoutMs = idleMs;
    // Queued to this thread, as the window gets them; the reports are in once
    // the posted events are delivered after the thread has ended.
    connect(
        &thread, &DownloadFileThread::downloadFileFinished, this,
        [&outcome] { ++outcome.finished; }, Qt::QueuedConnection);
    connect(
        &thread, &DownloadFileThread::updateDownloadFileProgress, this,
        [&outcome](qint64 bytes, qint64 total) {
            outcome.progress.append({bytes, total});
        },
        Qt::QueuedConnection);
    thread.start();
    const bool ended = thread.wait(TransferWaitMs);
    // No event loop runs here, so the queued reports have to be delivered by hand. Without this
    // the Outcome would stay empty even after a good transfer.
    QCoreApplication::sendPostedEvents();
    if (!ended) {
        qWarning("transfer did not end in time");
        // Drops whatever was collected: finished is 0 again and the caller's check fails, rather
        // than judging half a transfer.
        return Outcome();
    }
    return outcome;
}

QStringList tst_DownloadFileThread::dcimEntries() const
{
    return QDir(dcim).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Leaves hidden entries out, so the parts' folder does not appear among the recordings.
QStringList tst_DownloadFileThread::visibleEntries() const
{
    return QDir(dcim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList tst_DownloadFileThread::hiddenEntries() const
{
    return QDir(dcim).entryList({".*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDir::Name);
}

QStringList tst_DownloadFileThread::partEntries() const
{
    // Empty as well when there is no parts' folder, so callers need no check for it.
    return QDir(dcim + ".partial")
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// Spelled out here instead of being asked of CameraUrl, so the requests are held against an
// independent text.
QByteArray tst_DownloadFileThread::urlOf(const QByteArray& name) const
{
    return "http://127.0.0.1:" + QByteArray::number(peer.port()) + "/sd/DCIM/100PELAG/" + name;
}

void tst_DownloadFileThread::urlParts_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("host");

    // 80 is the default port of HTTP and is left out of both the URL and the Host value; any other
    // port has to be named in both.
    QTest::newRow("port 80 unnamed")
        << 80 << "http://127.0.0.1/sd/DCIM/100PELAG/" << QByteArray("127.0.0.1");
    QTest::newRow("port 8080 named")
        << 8080 << "http://127.0.0.1:8080/sd/DCIM/100PELAG/" << QByteArray("127.0.0.1:8080");
}

void tst_DownloadFileThread::urlParts()
{
    QFETCH(int, port);
    QTEST(CameraUrl::urlPrefix("127.0.0.1", port), "prefix");
    QTEST(CameraUrl::hostValue("127.0.0.1", port), "host");
}

// Each row is a raw reply and what must be left of it. The total tells three cases apart: -1 means
// no progress report at all, 0 means a body whose length was not announced, and any other value is
// the announced length.
void tst_DownloadFileThread::transfer_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("holdOpen");
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<QByteArray>("oldContent"); // empty: no earlier file
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QByteArray>("content"); // the file afterwards, when stored
    QTest::addColumn<qint64>("lastTotal");   // total of the last progress report

    const QByteArray body = pattern(10000);
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray old = "an older, good recording";
    const int idle = DownloadFileThread::DefaultIdleTimeoutMs;

    // The older A.MP4 is there, so the new recording is expected as A-1.MP4.
    QTest::newRow("length with space, beside old")
        << ok + "Content-Type: video/mp4\r\nContent-Length: 10000\r\n\r\n" + body << false << idle
        << old << true << body << qint64(10000);
    QTest::newRow("length without space") << ok + "Content-Length:10000\r\n\r\n" + body << false
                                          << idle << QByteArray() << true << body << qint64(10000);
    QTest::newRow("lower-case length") << ok + "content-length: 10000\r\n\r\n" + body << false
                                       << idle << QByteArray() << true << body << qint64(10000);
    QTest::newRow("bare LF header")
        << QByteArray("HTTP/1.1 200 OK\nContent-Length: 10000\n\n") + body << false << idle
        << QByteArray() << true << body << qint64(10000);
    // With neither a length nor a coding, the closing of the connection marks the end of the body,
    // so closing counts as success here.
    QTest::newRow("no length, read to end")
        << ok + "\r\n" + body << false << idle << old << true << body << qint64(0);
    // Neither read as 12 nor treated as absent: a length that is no number fails the transfer
    // before any body is reported.
    QTest::newRow("garbage length, old kept") << ok + "Content-Length: 12ab\r\n\r\n" + body << false
                                              << idle << old << false << QByteArray() << qint64(-1);
    // Ten bytes follow the header but 5 are announced; the file and the last report both stop at
    // 5.
    QTest::newRow("body past length not kept")
        << ok + "Content-Length: 5\r\n\r\nhelloEXTRA" << false << idle << QByteArray() << true
        << QByteArray("hello") << qint64(5);
    // A complete recording of no bytes: an empty file is stored, yet nothing arrives that could be
    // reported.
    QTest::newRow("zero length, complete")
        << ok + "Content-Length: 0\r\n\r\n"
        << false << idle << old << true << QByteArray() << qint64(-1);
    QTest::newRow("chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, 3000)
                             << false << idle << old << true << body << qint64(0);
    // Half the body arrives before the close. Progress was already reported against the full
    // 10000, but nothing is stored under the recording's name.
    QTest::newRow("cut short, old kept")
        << ok + "Content-Length: 10000\r\n\r\n" + body.left(5000) << false << idle << old << false
        << QByteArray() << qint64(10000);
    // One byte short is as much a failure as half the body missing.
    QTest::newRow("cut short, no old")
        << ok + "Content-Length: 10000\r\n\r\n" + body.left(9999) << false << idle << QByteArray()
        << false << QByteArray() << qint64(10000);
    // The error page has a proper length and arrives whole, so only the status keeps it from being
    // stored as a recording.
    QTest::newRow("404 with body, old kept")
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found") << false
        << idle << old << false << QByteArray() << qint64(-1);
    QTest::newRow("500 without length")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\n\r\noops") << false << idle
        << QByteArray() << false << QByteArray() << qint64(-1);
    // One of the two lengths even fits the body, but with both present neither is believed.
    QTest::newRow("conflicting lengths")
        << ok + "Content-Length: 10000\r\nContent-Length: 9999\r\n\r\n" + body << false << idle
        << old << false << QByteArray() << qint64(-1);
    // The cut is at 7000 bytes of the coded stream, before its closing chunk. Body bytes were
    // reported by then, with a total of 0, and still nothing is stored.
    QTest::newRow("chunked cut short")
        << ok + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, 3000).left(7000) << false
        << idle << old << false << QByteArray() << qint64(0);
    // The very first size line is no hexadecimal number, so it fails before any body byte.
    QTest::newRow("chunked bad size")
        << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"
        << false << idle << old << false << QByteArray() << qint64(-1);
    QTest::newRow("coding it cannot undo") << ok + "Transfer-Encoding: gzip\r\n\r\n" + body << false
                                           << idle << old << false << QByteArray() << qint64(-1);
    // A version that is none, lines without a colon and an empty coding
    // field: the raw bytes were once stored as the recording.
    QTest::newRow("empty coding among lines that are no fields")
        << QByteArray("HTTP/\xfa\xfa)\xc0 210\xd6>>\n\xea\n\xfa:\x17\n\x80\n"
                      "transfer-encoding:\n\xfaodwng:\x02\n\n") +
               body
        << false << idle << old << false << QByteArray() << qint64(-1);
    // Going by the length alone would store 5 bytes, reading to the end 10000. The reply is
    // refused instead of choosing between them.
    QTest::newRow("identity beside a length")
        << ok + "Transfer-Encoding: identity\r\nContent-Length: 5\r\n\r\n" + body << false << idle
        << old << false << QByteArray() << qint64(-1);
    QTest::newRow("no status line") << QByteArray("hello\r\n\r\n") + body << false << idle << old
                                    << false << QByteArray() << qint64(-1);
    QTest::newRow("closed before header")
        << QByteArray() << false << idle << old << false << QByteArray() << qint64(-1);
    QTest::newRow("header cut short")
        << ok + "Content-Le" << false << idle << old << false << QByteArray() << qint64(-1);
    // The connection stays open after 100 bytes, so only the idle time-out can end the wait.
    QTest::newRow("stalled mid-body")
        << ok + "Content-Length: 10000\r\n\r\n" + body.left(100) << true << StalledIdleMs << old
        << false << QByteArray() << qint64(10000);
    QTest::newRow("silent peer") << QByteArray() << true << StalledIdleMs << old << false
                                 << QByteArray() << qint64(-1);
    // Twice the allowed size and no blank line, on a connection that stays open: the thread has to
    // give up by itself.
    QTest::newRow("endless header")
        << ok + "X-Pad: " + QByteArray(int(ReplyRules::DownloadHeaderBytes) * 2, 'a') << true
        << StalledIdleMs << old << false << QByteArray() << qint64(-1);
}

void tst_DownloadFileThread::transfer()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, holdOpen);
    QFETCH(int, idleMs);
    QFETCH(QByteArray, oldContent);
    QFETCH(bool, stored);
    QFETCH(QByteArray, content);
    QFETCH(qint64, lastTotal);

    const QString target = dcim + "A.MP4";
    // init() has removed the folder, so it is made again for the older file; without one, the
    // transfer has to create it.
    if (!oldContent.isEmpty()) {
        QVERIFY(QDir().mkpath(dcim));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(oldContent), qint64(oldContent.size()));
    }
    // Held open, the peer stays connected after its last byte; otherwise it closes, which the rows
    // without a length rely on.
    peer.setReply(holdOpen ? ScriptedHttpPeer::replyAndHold(reply)
                           : ScriptedHttpPeer::reply(reply));
    // The peer's list already holds the requests of earlier rows; exactly one more must come, so a
    // failed transfer is not quietly tried again.
    const int before = peer.requests().size();

    const Outcome outcome = download("A.MP4", idleMs);

    QVERIFY2(outcome.finished == 1, "downloadFileFinished must follow every transfer, once");
    const QList<QByteArray> requests = peer.requests();
    QCOMPARE(requests.size(), before + 1);
    QVERIFY2(requests.last().startsWith("GET " + urlOf("A.MP4") + " HTTP/1.1\r\n"),
             requests.last().constData());

    // An older file of that name is never touched: the recording goes beside it.
    const QString local = oldContent.isEmpty() ? "A.MP4" : "A-1.MP4";
    if (stored) {
        // Compared by content and not just by size; a missing file reads as "(missing)" and fails
        // too.
        QVERIFY2(contentOf(dcim + local) == content, "stored file differs from the body sent");
    }
    if (!oldContent.isEmpty()) {
        QVERIFY2(contentOf(target) == oldContent, "the transfer changed the older file");
    }
    QStringList expected;
    if (!oldContent.isEmpty()) {
        expected << "A.MP4";
    }
    if (stored && !expected.contains(local)) {
        expected << local;
    }
    // The listing is sorted by name and '-' comes before '.', so A-1.MP4 has to stand ahead of
    // A.MP4 here as well.
    expected.sort();
    QVERIFY2(visibleEntries() == expected, qPrintable("DCIM holds: " + dcimEntries().join(", ")));
    // What a failed transfer of a known length received stays for a resume:
    // the body's first bytes, in the part of that recording and size, in the
    // parts' folder and nowhere else.
    const QStringList hidden = hiddenEntries();
    QVERIFY2(hidden.isEmpty() || hidden == QStringList{".partial"},
             qPrintable("hidden files: " + hidden.join(", ")));
    const QStringList parts = partEntries();
    // The body as sent, from behind the blank line. It matters only for rows that leave a part:
    // the one cut at 5000 bytes may keep up to those 5000, the stalled one up to its 100.
    const QByteArray sent = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    QVERIFY2(parts.isEmpty() || (!stored && parts == QStringList{"A.MP4.10000.part"} &&
                                 sent.startsWith(contentOf(dcim + ".partial/" + parts.first()))),
             qPrintable("parts: " + parts.join(", ")));

    if (lastTotal < 0) {
        QVERIFY2(outcome.progress.isEmpty(), "progress reported without a body");
    } else {
        QVERIFY2(!outcome.progress.isEmpty(), "no progress reported");
        qint64 sum = 0;
        for (int i = 0; i < outcome.progress.size(); ++i) {
            // The sum starts at 0, so even the first report must carry some bytes, and a repeated
            // report of the same count fails.
            QVERIFY2(outcome.progress.at(i).first > sum, "progress must grow with every report");
            sum = outcome.progress.at(i).first;
            QCOMPARE(outcome.progress.at(i).second, lastTotal);
        }
        // Compared with the stored content, so for a chunked reply the count covers the body
        // alone, without the size lines between the chunks.
        if (stored) {
            QCOMPARE(outcome.progress.last().first, qint64(content.size()));
        }
    }
}

// Holds the whole request byte for byte: the order of the fields, no space after their colons, and
// the blank line at the end. Any change to the request's text has to be made here too.
void tst_DownloadFileThread::requestBytes()
{
    peer.setReply(ScriptedHttpPeer::reply("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"));
    const Outcome outcome = download("A.MP4");
    QCOMPARE(outcome.finished, 1);
    const QByteArray port = QByteArray::number(peer.port());
    const QByteArray expected =
        "GET http://127.0.0.1:" + port +
        "/sd/DCIM/100PELAG/A.MP4 HTTP/1.1\r\n"
        "Accept:text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8\r\n"
        "User-Agent:Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537(KHTML, like Gecko) "
        "Chrome/47.0.2526Safari/537.36\r\n"
        "Host:127.0.0.1:" +
        port +
        "\r\n"
        "Connection:close\r\n"
        "\r\n";
    QCOMPARE(peer.requests().last(), expected);
}

void tst_DownloadFileThread::createsMissingFolder()
{
    // Removes the folder above DCIM as well, so the transfer has to create two levels, not one.
    QVERIFY(QDir(desktop).removeRecursively());
    peer.setReply(ScriptedHttpPeer::reply("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"));
    QCOMPARE(download("20261218_101530.MP4").finished, 1);
    QVERIFY2(QFileInfo(dcim).isDir(), "the DCIM folder was not created");
    QFile file(dcim + "20261218_101530.MP4");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("abc"));
}

// Names that would lead out of the folder, break the request line in two or be no usable file
// name.
void tst_DownloadFileThread::refusesUnsafeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../x";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("CR LF") << "a\r\nb";
    // One byte over the 255 that common file systems allow for a name.
    QTest::newRow("256 bytes") << QString(256, 'N');
    QTest::newRow("empty") << QString();
    QTest::newRow("dot dot") << "..";
    QTest::newRow("backslash") << "a\\b";
}

void tst_DownloadFileThread::refusesUnsafeNames()
{
    QFETCH(QString, name);
    // Made before the listing is taken; otherwise the folder itself could show up as a difference.
    QVERIFY(QDir().mkpath(dcim));
    const QString home = qEnvironmentVariable("HOME");
    // The whole HOME and not only DCIM, since "../x" would land beside that folder.
    const QStringList before = tree(home);
    // A reply that would be stored if the name were let through, so a missing check shows up as a
    // new file.
    peer.setReply(ScriptedHttpPeer::reply("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nevil"));
    const int requestsBefore = peer.requests().size();

    const Outcome outcome = download(name);
    QVERIFY2(outcome.finished == 1, "a refused name must still finish, so the batch goes on");
    QVERIFY2(outcome.progress.isEmpty(), "a refused name transferred data");
    QVERIFY2(tree(home) == before, "a refused name wrote something");

    // The peer takes connections in order: had the refused name connected,
    // its request would come before the probe's.
    peer.setReply(ScriptedHttpPeer::reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    // A good name goes through at once afterwards, and its request has to be the only new one.
    QCOMPARE(download("PROBE.MP4").finished, 1);
    const QList<QByteArray> requests = peer.requests();
    QVERIFY2(requests.size() == requestsBefore + 1, "a refused name opened a connection");
    QVERIFY(requests.last().startsWith("GET " + urlOf("PROBE.MP4") + " "));
}

// Destroys the thread through its parent while it waits for more of the body, and checks that this
// is quick, leaves the older file alone and keeps what had arrived.
void tst_DownloadFileThread::destroyMidBodyIsPrompt()
{
    // 50 MiB, that is 50 * 1024 * 1024 = 52428800 bytes, the number expected in the part's name
    // below. Only the first 64 KiB are sent.
    const qint64 announced = 50LL * 1024 * 1024;
    peer.setReply(ScriptedHttpPeer::replyAndHold(
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n" +
        pattern(64 * 1024)));
    QVERIFY(QDir().mkpath(dcim));
    {
        // The block closes the file, and so writes it out, before the transfer starts.
        QFile old(dcim + "B.MP4");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older copy");
    }

    messages.clear();
    // Installed before the thread is created, because one of the expected messages comes from its
    // construction.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    auto* owner = new QObject; // stands in for the window, the thread's parent
    auto* thread =
        new DownloadFileThread(TestEnvironment::cameraAddress(), TestEnvironment::cameraPort(),
                               TestEnvironment::downloadFolder(), owner);
    thread->fileName = "B.MP4";
    thread->options = TestDisk::ample();
    qint64 received = 0;
    int finished = 0;
    // The signal is emitted in the worker and received in this thread, so Qt queues it; it arrives
    // while the wait below runs the event loop.
    connect(thread, &DownloadFileThread::updateDownloadFileProgress, this,
            [&received](qint64 bytes, qint64) { received = bytes; });
    connect(thread, &DownloadFileThread::downloadFileFinished, this, [&finished] { ++finished; });
    thread->start();
    // All 65536 bytes the peer sends have been reported, so from here on the thread can only be
    // waiting on the socket.
    QTRY_VERIFY_WITH_TIMEOUT(received >= 64 * 1024, TransferWaitMs);
    QVERIFY2(partEntries().size() == 1, "the body should be arriving in a part file");

    QElapsedTimer clock;
    clock.start();
    // Deletes the thread as its child, and returns only when that destructor has; the time taken
    // is therefore the time to stop the transfer.
    delete owner;
    const qint64 took = clock.elapsed();
    // Lets a finished signal queued during the destruction still arrive, so the count of 0 below
    // means that none was sent.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);

    // Half the default time-out: a destructor that sat out the socket's wait would take about
    // twice as long as allowed.
    QVERIFY2(took < DownloadFileThread::DefaultIdleTimeoutMs / 2,
             "the destructor waited for the socket's time-out instead of waking it");
    // What came in stays for a resume, in the part of that recording.
    QVERIFY2(visibleEntries() == QStringList{"B.MP4"},
             qPrintable("DCIM holds: " + dcimEntries().join(", ")));
    QCOMPARE(partEntries(), QStringList{"B.MP4.52428800.part"});
    QVERIFY2(contentOf(dcim + ".partial/B.MP4.52428800.part").size() >= 64 * 1024,
             "the bytes received were not kept");
    QFile old(dcim + "B.MP4");
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY2(old.readAll() == "older copy", "a stopped transfer changed the older file");
    QCOMPARE(finished, 0);
    QVERIFY2(messages.contains("DownloadFileThread build"), qPrintable(messages.join(" | ")));
    QVERIFY2(messages.contains("DownloadFileThread ~"), qPrintable(messages.join(" | ")));
    // Qt gives this message when a thread object goes away while its thread still runs, so its
    // absence shows that the destructor waited for the end.
    for (const QString& message : messages) {
        QVERIFY2(!message.contains("Destroyed while thread"), qPrintable(message));
    }
}

void tst_DownloadFileThread::progressIsCoalesced()
{
    // Far more blocks than the reports allowed, sent as fast as loopback goes.
    const int size = 64 * 1024 * 1024;
    // Used only in the failure message. A read may bring less than a full block, so the true
    // number of blocks can be higher.
    const int minBlocks = size / int(ReplyRules::DownloadBlockBytes);
    const QByteArray body = pattern(size);
    peer.setReply(ScriptedHttpPeer::reply(
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n" + body));
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = download("C.MP4");
    const qint64 took = clock.elapsed();

    QCOMPARE(outcome.finished, 1);
    QVERIFY2(!outcome.progress.isEmpty(), "no progress reported");
    // Reports may be dropped along the way but not the last one, or a finished transfer would show
    // as incomplete.
    QVERIFY2(outcome.progress.last() == qMakePair(qint64(size), qint64(size)),
             "the last report must carry the exact total");
    // One per step of the total, one per interval, the first and the last.
    const qint64 allowed =
        ProgressThrottle::ProgressStepDivisor + took / ProgressThrottle::ProgressIntervalMs + 2;
    // The limit grows with the time taken, so a slow machine is allowed more reports and the check
    // does not depend on its speed.
    QVERIFY2(outcome.progress.size() <= allowed,
             qPrintable(QStringLiteral("%1 reports for at least %2 blocks in %3 ms (at most %4)")
                            .arg(outcome.progress.size())
                            .arg(minBlocks)
                            .arg(took)
                            .arg(allowed)));
    QFile file(dcim + "C.MP4");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Saving on reports must not cost any bytes, so the whole 64 MiB are compared.
    QVERIFY2(file.readAll() == body, "stored file differs from the body sent");
}

// Runs with a core application only: there is an event loop for queued signals, but no display is
// needed.
QTEST_GUILESS_MAIN(tst_DownloadFileThread)
#include "tst_downloadfilethread.moc"
