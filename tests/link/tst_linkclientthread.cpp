/*
 * Runs the control and the ground link thread against scripted loopback hosts and checks their
 * replies, relayed reports, log lines and reconnection. A data row names the link, and
 * selectLink() points side at it; host(), startThread() and the later checks read side, so the
 * selection has to come first. startThread() builds the thread and, for scripted cases, stops its
 * timer so that tick() drives the heartbeat count. After that, acceptAndLink() brings the link up
 * for step-by-step cases, while sendFramesAndEnd() plays a whole connection at once. init() and
 * cleanup() give each test an empty log, a fresh relay and listening hosts.
 */
#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkTestFrames.h"
#include "LinkTestHost.h"
#include "ReportRelay.h"
#include "TestEnvironment.h"

#include "Settings.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <QtTest>
#include <memory>
#include <utility>

namespace {

// A receive waits about one tick; a silent link ends within one more.
constexpr int SilentEndWaitMs = 3000;
// Six real ticks, the last receive bound, and slack.
constexpr int RealTimerLossWaitMs = 10000;
// Ticks given while the thread is still connecting; more than the limit.
constexpr int TicksWhileConnecting = 10;

// Kept as hex text so that a row can join it with other bytes into a single receive, as in "AA 05
// 04 " + VersionRow.
const QString VersionRow = hexText(VersionFrame);

// What tells the two links apart in these tests: the rows name a link by
// its socket word.
struct Link
{
    // Prefix of the thread's life-cycle log lines, such as "ControlClientThread run exit".
    QString className;
    // Also the prefix of the connection log lines, such as "control new socket begin".
    QString socketWord;
    // The last line of the expected start-up log. stopIsPrompt() waits for it as the sign that the
    // thread itself has seen the connection come up. The 9 in it is the number of characters in
    // the host address.
    QString hostIpLine;
    // The smallest heartbeat frame of the link's host.
    QByteArray heartbeat;
    // A frame that the link reads but does not act on.
    QByteArray ignored;
};

// The ignored frame carries the ground start byte BB, so the control thread receives it without
// replying or reporting.
const Link ControlLink = {"ControlClientThread", "control", "Control host IP: 127.0.0.1 length: 9",
                          hexBytes("AA 05 04"), hexBytes("BB 00 00")};
// The ignored frame differs from the heartbeat in its start byte alone: BB 00 04 is answered, AA
// 00 04 is not.
const Link GroundLink = {"GroundClientThread", "ground", "Ground host IP: 127.0.0.1 length: 9",
                         hexBytes("BB 00 04"), hexBytes("AA 00 04")};

} // namespace

// Both link threads against a scripted loopback host each: the loop they
// share as rows per link, and what only the control thread reports (version
// frames, the linked flag) on its own.
class tst_LinkClientThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionStartsTheTickTimer_data();
    void constructionStartsTheTickTimer();
    void heartbeatAnswers_data();
    void heartbeatAnswers();
    void versionFrames_data();
    void versionFrames();
    void missedHeartbeats_data();
    void missedHeartbeats();
    void peerEnds_data();
    void peerEnds();
    void ticksWhileConnectingDoNotCount_data();
    void ticksWhileConnectingDoNotCount();
    void silentLinkEndsOnTheRealTimer_data();
    void silentLinkEndsOnTheRealTimer();
    void stopIsPrompt_data();
    void stopIsPrompt();

private:
    // Where heartbeat ticks come from: with Invoked the timer is stopped and tick() calls the
    // slot, with Real the thread's own timer keeps running.
    enum class Ticks
    {
        Invoked,
        Real
    };
    // A row per link for a test whose only column is the link.
    static void addLinkRows();
    // Takes the link that the current row names in its "link" column.
    void selectLink(const QString& name);
    // Compares addresses, not contents, so side must point at one of the two constants and never
    // at a copy.
    bool onControl() const { return side == &ControlLink; }
    ScriptedHost& host() { return onControl() ? controlHost : groundHost; }
    void startThread(Ticks ticks);
    void tick(int count);
    // Accepts the thread's connection and links it with one heartbeat.
    void acceptAndLink(QTcpSocket*& socket);
    void sendHeartbeatAndWait(QTcpSocket* socket);
    void expectReconnection();
    // Sends the frames at once, each padded to the receive buffer so that
    // each receive reads one frame ("raw:" unpadded, only as the last one),
    // then half-closes, so that every reply and report the frames cause is
    // in before the thread ends the connection. The replies the host read.
    void sendFramesAndEnd(const QStringList& frames, QByteArray& replies);

    // Both hosts outlive the single tests, because the settings written once in initTestCase()
    // hold their ports.
    ScriptedHost controlHost;
    ScriptedHost groundHost;
    // init() puts this back to the control link, which is why versionFrames() can run without
    // selecting one.
    const Link* side = &ControlLink;
    // One per test: reports still queued from the thread of a finished test
    // die with it.
    std::unique_ptr<ReportRelay> relay;
    // Declared after relay and therefore destroyed before it, the same order that cleanup() uses.
    std::unique_ptr<QThread> thread;
};

// The hosts must listen before the settings are written, since their port numbers go into those
// settings. The isolation check comes first so that nothing is written outside the test
// environment.
void tst_LinkClientThread::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();
    QVERIFY2(controlHost.listen() && groundHost.listen(), "the scripted hosts need loopback ports");
    TestEnvironment::Peers peers;
    peers.controlPort = controlHost.port();
    peers.groundPort = groundHost.port();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_LinkClientThread::init()
{
    // A test may have called refuse() on a host, so listening is renewed before each test.
    QVERIFY2(controlHost.listen() && groundHost.listen(),
             "the scripted hosts could not listen again on their ports");
    LogCapture::clear();
    relay.reset(new ReportRelay);
    side = &ControlLink;
}

// The thread goes first, so that the relay still exists while it stops. The off-thread flag is
// read after that, to include reports made during the stop, and copied before the relay is
// deleted. The check stands last because a failing QVERIFY2 returns at once and would skip any
// clean-up below it.
void tst_LinkClientThread::cleanup()
{
    thread.reset();
    controlHost.dropAll();
    groundHost.dropAll();
    const bool offThread = relay->offThreadReport;
    relay.reset();
    QVERIFY2(!offThread, "reports must arrive queued, on the receiver's thread");
}

void tst_LinkClientThread::addLinkRows()
{
    // The column name must stay "link", since the tests fetch it by that name.
    QTest::addColumn<QString>("link");
    QTest::newRow("control") << "control";
    QTest::newRow("ground") << "ground";
}

void tst_LinkClientThread::selectLink(const QString& name)
{
    // Without this check a misspelt row name would fall through to the ground link in the
    // selection below.
    QVERIFY2(name == ControlLink.socketWord || name == GroundLink.socketWord,
             "a row names the control or the ground link");
    side = name == ControlLink.socketWord ? &ControlLink : &GroundLink;
}

// Leaves the new thread in the thread member, already started. A failed check returns before
// start(), so a test then finds no connection to accept.
void tst_LinkClientThread::startThread(Ticks ticks)
{
    if (onControl()) {
        auto* control = new ControlClientThread(Settings::current().controlAddress,
                                                Settings::current().controlPort);
        thread.reset(control);
        // Connected before start(), so that even the first report of the run reaches the relay.
        QVERIFY(relay->listenTo(control));
    } else {
        thread.reset(new GroundClientThread(Settings::current().groundAddress,
                                            Settings::current().groundPort));
    }
    // Finds the timer through the QObject tree, which works only while the timer is a child of the
    // thread object.
    auto* timer = thread->findChild<QTimer*>();
    QVERIFY2(timer, "the thread owns its tick timer");
    QVERIFY2(timer->isActive() && timer->interval() == 1000 && !timer->isSingleShot(),
             "the tick timer runs every 1000 ms from construction on");
    // Most cases drive the ticks themselves, so that no real tick can land
    // between the steps of a script.
    if (ticks == Ticks::Invoked) {
        // Stopped before start(), so the count during the run moves only when tick() is called.
        timer->stop();
    }
    thread->start();
}

void tst_LinkClientThread::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        // The direct connection runs the slot within this call, so the count has already moved
        // when the script sends its next frame. The slot is looked up by name at run time; if it
        // were renamed, invokeMethod() would return false and the check would fail.
        QVERIFY(QMetaObject::invokeMethod(thread.get(), "heartBeatTimer", Qt::DirectConnection));
    }
}

void tst_LinkClientThread::sendHeartbeatAndWait(QTcpSocket* socket)
{
    // Taken before the frame is sent, so that an older report cannot satisfy the wait below. With
    // one earlier report, for example, the wait ends only at the second.
    const int linkedBefore = relay->events.count(LinkedTrue);
    ScriptedHost::sendFrame(socket, side->heartbeat);
    QVERIFY2(ScriptedHost::waitForBytes(socket, HeartbeatReply.size(), FrameWaitMs),
             "a heartbeat frame must be answered");
    // Reads exactly one reply, which leaves any further bytes in the socket for the next read.
    // Comparing hex text keeps a failure message readable.
    QCOMPARE(hexText(socket->read(HeartbeatReply.size())), hexText(HeartbeatReply));
    if (onControl()) {
        // Reports arrive queued, so the reply can be here before the report is. qWaitFor() runs
        // the event loop that delivers it.
        QVERIFY2(QTest::qWaitFor([&] { return relay->events.count(LinkedTrue) > linkedBefore; },
                                 FrameWaitMs),
                 "each heartbeat frame must be followed by updateLinkedFlag(true)");
    }
}

// The socket comes back through a reference because QVERIFY2 needs a function that returns void. A
// failure leaves only this function, so callers test currentTestFailed() before they use the
// socket.
void tst_LinkClientThread::acceptAndLink(QTcpSocket*& socket)
{
    socket = host().waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect to its host from the settings");
    sendHeartbeatAndWait(socket);
}

// Checks the end of one pass and the start of the next in the log, then links the new connection.
// It relies on the log still holding the run so far, so a test must not clear it in between.
void tst_LinkClientThread::expectReconnection()
{
    const QString runExit = side->className + QStringLiteral(" run exit");
    const QString runBegin = side->className + QStringLiteral(" run begin");
    QVERIFY2(LogCapture::waitFor(runExit, FrameWaitMs),
             "an ended connection logs the end of the pass");
    const int exit = LogCapture::indexOf(runExit);
    // The pass that just ended has a "run begin" line too, but it lies before exit. Only one at a
    // higher index proves a new pass.
    QVERIFY2(
        QTest::qWaitFor([&] { return LogCapture::indexOf(runBegin, exit) > exit; }, FrameWaitMs),
        "a new pass must begin after the connection ended");
    QTcpSocket* again = host().waitForConnection(ConnectWaitMs);
    QVERIFY2(again, "the thread must connect again");
    // An accepted connection alone would not show that the new pass reads and answers; a heartbeat
    // exchange does.
    sendHeartbeatAndWait(again);
    if (!onControl()) {
        // The ground link writes none of the control link's lines.
        QVERIFY(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) < 0);
        QVERIFY(LogCapture::indexOf(QStringLiteral("control nRead = 0")) < 0);
    }
}

// Plays one whole connection without waiting between frames. The caller gets the replies through
// the reference and should first check that the test has not failed, since an early return leaves
// it untouched.
void tst_LinkClientThread::sendFramesAndEnd(const QStringList& frames, QByteArray& replies)
{
    startThread(Ticks::Invoked);
    QTcpSocket* socket = host().waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect to its host from the settings");
    for (const QString& frame : frames) {
        if (frame.startsWith(QLatin1String("raw:"))) {
            // mid(4) drops the four characters of "raw:". The bytes go out as they are, so the
            // receive is as short as the row says.
            socket->write(hexBytes(qPrintable(frame.mid(4))));
        } else {
            ScriptedHost::sendFrame(socket, hexBytes(qPrintable(frame)));
        }
    }
    ScriptedHost::finishSending(socket);
    // Waiting for the thread to close its side means that no reply can follow, so the readAll()
    // below gets the complete set.
    QVERIFY2(ScriptedHost::waitForClose(socket, FrameWaitMs),
             "the end of the stream must end the connection");
    if (onControl()) {
        // Queued reports are delivered in order, so once this one is in, the reports from the
        // frames before it are in as well.
        QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains(LinkedFalse); }, FrameWaitMs),
                 "the end of a connection is reported as updateLinkedFlag(false)");
    }
    replies = socket->readAll();
}

void tst_LinkClientThread::constructionStartsTheTickTimer_data()
{
    addLinkRows();
}

// The first half builds and destroys a thread that never runs, and expects only the build and "~"
// lines. The second half starts one on its real timer and compares the order of its start-up
// lines.
void tst_LinkClientThread::constructionStartsTheTickTimer()
{
    QFETCH(QString, link);
    selectLink(link);
    const QString build = side->className + QStringLiteral(" build");
    {
        // Built here and not through startThread(), which would also start it. The inner scope
        // ends its life before the second comparison.
        std::unique_ptr<QThread> unstarted;
        if (onControl()) {
            unstarted.reset(new ControlClientThread(Settings::current().controlAddress,
                                                    Settings::current().controlPort));
        } else {
            unstarted.reset(new GroundClientThread(Settings::current().groundAddress,
                                                   Settings::current().groundPort));
        }
        QCOMPARE(LogCapture::lines(), QStringList{build});
    }
    QCOMPARE(LogCapture::lines(), (QStringList{build, side->className + QStringLiteral(" ~")}));

    // The start-up comparison below begins at index 0, so the lines of the first thread must be
    // gone.
    LogCapture::clear();
    startThread(Ticks::Real);
    QTcpSocket* socket = nullptr;
    acceptAndLink(socket);
    if (QTest::currentTestFailed()) {
        return;
    }
    const QStringList log = LogCapture::lines();
    const QStringList start{build,
                            side->className + QStringLiteral(" run begin"),
                            side->socketWord + QStringLiteral(" new socket begin"),
                            side->socketWord + QStringLiteral(" new socket bind ok"),
                            side->socketWord + QStringLiteral(" new socket success"),
                            side->hostIpLine};
    // Only the leading lines are compared, because the heartbeat exchange may have added others
    // after them.
    QVERIFY2(log.mid(0, start.size()) == start,
             qPrintable("start-up log differs: " + log.join(QLatin1String(" | "))));
}

// Frames that each link answers, or not: one reply per heartbeat frame of
// its own host, and on the control link one updateLinkedFlag(true) after
// each.
void tst_LinkClientThread::heartbeatAnswers_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("replies");

    QTest::newRow("control: heartbeat AA 05 04") << "control" << QStringList{"AA 05 04"} << 1;
    QTest::newRow("control: heartbeat as a host sends it")
        << "control" << QStringList{"AA 00 04 01 01 B0"} << 1;
    QTest::newRow("control: heartbeats in a row")
        << "control" << QStringList{"AA 05 04", "AA 05 04", "AA 05 04"} << 3;
    // The answered second frame shows that the foreign one neither got a reply nor ended the
    // connection.
    QTest::newRow("control: ground heartbeat ignored")
        << "control" << QStringList{"BB 00 04", "AA 05 04"} << 1;
    // The version command of a control frame behind a ground start byte: the test also requires
    // that no version is reported.
    QTest::newRow("control: ground start byte, version command ignored")
        << "control" << QStringList{"BB 00 00 09 02 01 2C 00 64 00 C8 01 F4"} << 0;
    QTest::newRow("control: unknown command ignored")
        << "control" << QStringList{"AA 00 07 01 01"} << 0;
    QTest::newRow("control: zero bytes ignored") << "control" << QStringList{"00 00 00 00"} << 0;
    // Both frames fit in one receive. The heartbeat yields one reply and one report, and the
    // version behind it yields no report.
    QTest::newRow("control: only the first frame of a receive counts")
        << "control" << QStringList{"AA 05 04 " + VersionRow} << 1;

    QTest::newRow("ground: heartbeat BB 00 04") << "ground" << QStringList{"BB 00 04"} << 1;
    QTest::newRow("ground: heartbeat as a host sends it")
        << "ground" << QStringList{"BB 00 04 01 01 C1"} << 1;
    // The second frame shows that the byte between start and command, here 7F, and a trailing 00
    // do not matter.
    QTest::newRow("ground: heartbeats in a row")
        << "ground" << QStringList{"BB 00 04", "BB 7F 04 00", "BB 00 04"} << 3;
    QTest::newRow("ground: control heartbeat ignored")
        << "ground" << QStringList{"AA 00 04", "AA 05 04"} << 0;
    QTest::newRow("ground: control version ignored") << "ground" << QStringList{VersionRow} << 0;
    QTest::newRow("ground: other command ignored")
        << "ground" << QStringList{"BB 00 00", "BB 00 05"} << 0;
    QTest::newRow("ground: ignored between heartbeats")
        << "ground" << QStringList{"BB 00 04", "AA 00 04", "BB 00 04"} << 2;
    // The ground heartbeat begins at byte 3 of the receive. It gets no reply, because only the
    // bytes at the start are looked at.
    QTest::newRow("ground: only the first frame of a receive counts")
        << "ground" << QStringList{"AA 00 04 BB 00 04"} << 0;
}

void tst_LinkClientThread::heartbeatAnswers()
{
    QFETCH(QString, link);
    selectLink(link);
    QFETCH(QStringList, frames);
    QFETCH(int, replies);

    QByteArray got;
    sendFramesAndEnd(frames, got);
    if (QTest::currentTestFailed()) {
        return;
    }
    // With zero expected replies, repeated(0) gives an empty array, so the check also catches a
    // reply that should not exist.
    QCOMPARE(hexText(got), hexText(HeartbeatReply.repeated(replies)));
    if (onControl()) {
        QStringList events;
        for (int i = 0; i < replies; ++i) {
            events << LinkedTrue;
        }
        // An exact comparison, so extra reports fail too. Three replies, for example, require
        // three LinkedTrue and then one LinkedFalse.
        QCOMPARE(relay->events, events + QStringList{LinkedFalse});
        QVERIFY2(LogCapture::indexOf(QStringLiteral("control nRead = 0")) >= 0,
                 "a peer close is logged");
    }
}

// The control link's version frames among its heartbeats: what it reports,
// in order, and what it answers.
void tst_LinkClientThread::versionFrames_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("events");

    // A version is reported even when no heartbeat has linked the connection yet.
    QTest::newRow("version before the first heartbeat")
        << QStringList{VersionRow, "AA 05 04"} << QStringList{VersionText, LinkedTrue};
    QTest::newRow("version after a heartbeat")
        << QStringList{"AA 05 04", VersionRow} << QStringList{LinkedTrue, VersionText};
    // The value at byte 4 is one signed byte, FE for -2. Four signed 16-bit values follow, high
    // byte first: FF 38 is -200, 00 7B is 123, 00 6E is 110 and 80 00 is -32768.
    QTest::newRow("negative and large versions")
        << QStringList{"AA 00 00 09 FE FF 38 00 7B 00 6E 80 00"}
        << QStringList{"version -2 -200 123 110 -32768"};
    // The first frame fills the value bytes with 7F FF. The second has only bytes 0 to 8, giving
    // 2, 01 2C for 300 and 00 64 for 100. The last two values must read 0 and not 32767, so
    // nothing of the earlier frame may remain in what is parsed.
    QTest::newRow("version cut after byte 8 reads zeros")
        << QStringList{"AA 00 00 09 07 7F FF 7F FF 7F FF 7F FF", "raw:AA 00 00 09 02 01 2C 00 64"}
        << QStringList{"version 7 32767 32767 32767 32767", "version 2 300 100 0 0"};
    // The heartbeat behind the version in the same receive is neither reported nor answered.
    QTest::newRow("only the first frame of a receive counts, version first")
        << QStringList{VersionRow + " AA 05 04"} << QStringList{VersionText};
}

void tst_LinkClientThread::versionFrames()
{
    QFETCH(QStringList, frames);
    QFETCH(QStringList, events);

    QByteArray got;
    sendFramesAndEnd(frames, got);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(relay->events, events + QStringList{LinkedFalse});
    // The number of replies follows from the expected events: a heartbeat is answered, a version
    // frame is not. The row with two versions and no LinkedTrue therefore expects no reply bytes.
    QCOMPARE(hexText(got), hexText(HeartbeatReply.repeated(events.count(LinkedTrue))));
    QVERIFY2(LogCapture::indexOf(QStringLiteral("control nRead = 0")) >= 0,
             "a peer close is logged");
}

// A script of steps after the link is up: T one tick, V a version frame
// (control only; waits for its report), H a heartbeat (waits for its reply),
// I an ignored frame (last step only). breakLine is the control link's log
// line for the break.
void tst_LinkClientThread::missedHeartbeats_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("breakLine");

    // Six ticks reach the limit. The version frame is still reported, although the link ends with
    // it.
    QTest::newRow("control: six ticks, then a version frame")
        << "control"
        << "TTTTTTV" << true << "heartBeat is 6,break";
    // The line carries the count itself and not the limit, so a seventh tick shows as 7.
    QTest::newRow("control: seven ticks report the count")
        << "control"
        << "TTTTTTTV" << true << "heartBeat is 7,break";
    // Three ticks on each side of the version frame add up to 6. Had the frame reset the count, it
    // would stand at 3 and the link would stay up.
    QTest::newRow("control: a version frame does not reset")
        << "control"
        << "TTTVTTTV" << true << "heartBeat is 6,break";
    QTest::newRow("control: an ignored frame is a receive")
        << "control"
        << "TTTTTTI" << true << "heartBeat is 6,break";
    // No frame follows, so the thread must notice the count when its receive wait runs out.
    QTest::newRow("control: silent after six ticks") << "control"
                                                     << "TTTTTT" << true << "heartBeat is 6,break";
    QTest::newRow("control: five ticks keep the link") << "control"
                                                       << "TTTTTV" << false << "";
    // Ten ticks in all, but never more than five since the last heartbeat. The break line is empty
    // because a row that keeps the link does not read it.
    QTest::newRow("control: a heartbeat resets the count") << "control"
                                                           << "TTTTTHTTTTTV" << false << "";

    // The ground rows leave the break line empty too, since that line is checked on the control
    // link only.
    QTest::newRow("ground: six ticks, then a frame") << "ground"
                                                     << "TTTTTTI" << true << "";
    QTest::newRow("ground: silent after six ticks") << "ground"
                                                    << "TTTTTT" << true << "";
    QTest::newRow("ground: five ticks keep the link") << "ground"
                                                      << "TTTTTI" << false << "";
    QTest::newRow("ground: a heartbeat resets the count") << "ground"
                                                          << "TTTTTHTTTTTI" << false << "";
}

void tst_LinkClientThread::missedHeartbeats()
{
    QFETCH(QString, link);
    selectLink(link);
    QFETCH(QString, script);
    QFETCH(bool, ends);
    QFETCH(QString, breakLine);

    startThread(Ticks::Invoked);
    QTcpSocket* socket = nullptr;
    // Answered, so the thread has passed the count reset of a new connection.
    acceptAndLink(socket);
    if (QTest::currentTestFailed()) {
        return;
    }
    for (QChar step : std::as_const(script)) {
        if (step == QLatin1Char('T')) {
            tick(1);
        } else if (step == QLatin1Char('V')) {
            QVERIFY2(onControl(), "only the control link has version frames");
            // A script may contain several version frames, so the wait is for one report more than
            // before this step.
            const int before = relay->events.count(VersionText);
            ScriptedHost::sendFrame(socket, VersionFrame);
            QVERIFY2(QTest::qWaitFor([&] { return relay->events.count(VersionText) > before; },
                                     FrameWaitMs),
                     "a version frame must be reported");
        } else if (step == QLatin1Char('H')) {
            sendHeartbeatAndWait(socket);
        } else {
            // The frame causes no reply or report, so there is nothing to wait for and a further
            // step could overtake it.
            ScriptedHost::sendFrame(socket, side->ignored);
        }
    }

    const QString runExit = side->className + QStringLiteral(" run exit");
    if (!ends) {
        // The reply proves that the thread has worked through all the frames before this one and
        // still serves the connection. Only then do the missing log lines and reports below mean
        // anything.
        sendHeartbeatAndWait(socket);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QVERIFY2(LogCapture::indexOf(runExit) < 0, "the link must stay up");
        QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) < 0,
                 "the link must stay up");
        QVERIFY(!relay->events.contains(LinkedFalse));
        return;
    }

    if (onControl()) {
        // On a silent row the break comes only after the current receive wait, hence the longer
        // bound.
        QVERIFY2(
            LogCapture::waitFor(breakLine, SilentEndWaitMs),
            qPrintable("expected \"" + breakLine + "\" in: " + LogCapture::lines().join(" | ")));
    }
    QVERIFY2(ScriptedHost::waitForClose(socket, SilentEndWaitMs),
             "the thread must close the connection it gave up");
    if (onControl()) {
        QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains(LinkedFalse); }, FrameWaitMs),
                 "heartbeat loss is reported as updateLinkedFlag(false)");
        // Nothing may be reported after the loss. This has to be checked before
        // expectReconnection(), whose heartbeat adds another LinkedTrue.
        QCOMPARE(relay->events.last(), LinkedFalse);
        QVERIFY2(LogCapture::waitFor(runExit, FrameWaitMs) &&
                     LogCapture::indexOf(runExit) > LogCapture::indexOf(breakLine),
                 "the pass ends after the break");
    }
    expectReconnection();
}

void tst_LinkClientThread::peerEnds_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("reset");
    // A read of zero bytes, which is how an orderly close shows, logs the line on the control
    // link. A reset does not, and the ground link does not write it in either case.
    QTest::addColumn<bool>("nReadLogged");

    QTest::newRow("control: orderly close") << "control" << false << true;
    QTest::newRow("control: reset") << "control" << true << false;
    QTest::newRow("ground: orderly close") << "ground" << false << false;
    QTest::newRow("ground: reset") << "ground" << true << false;
}

void tst_LinkClientThread::peerEnds()
{
    QFETCH(QString, link);
    selectLink(link);
    QFETCH(bool, reset);
    QFETCH(bool, nReadLogged);

    startThread(Ticks::Invoked);
    QTcpSocket* socket = nullptr;
    acceptAndLink(socket);
    if (QTest::currentTestFailed()) {
        return;
    }
    if (reset) {
        ScriptedHost::reset(socket);
    } else {
        socket->disconnectFromHost();
    }
    if (onControl()) {
        // The control link reports its end, whereas for the ground link the log line is the sign
        // that is used.
        QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains(LinkedFalse); }, FrameWaitMs),
                 "the end of the connection is reported as updateLinkedFlag(false)");
    } else {
        QVERIFY2(LogCapture::waitFor(QStringLiteral("GroundClientThread run exit"), FrameWaitMs),
                 "the end of the connection ends the pass");
    }
    // Read once the end has been seen, and before reconnecting adds lines of a new pass.
    QCOMPARE(LogCapture::indexOf(QStringLiteral("control nRead = 0")) >= 0, nReadLogged);
    expectReconnection();
}

void tst_LinkClientThread::ticksWhileConnectingDoNotCount_data()
{
    addLinkRows();
}

// A connection that takes long to come up does not count against the limit:
// the first frame after it, which is no heartbeat, keeps the link.
void tst_LinkClientThread::ticksWhileConnectingDoNotCount()
{
    QFETCH(QString, link);
    selectLink(link);
    // Refusing starts before the thread does, so its first attempt cannot succeed.
    host().refuse();
    startThread(Ticks::Invoked);
    QVERIFY2(
        LogCapture::waitFor(side->socketWord + QStringLiteral(" new socket bind ok"), FrameWaitMs),
        "the thread must try to connect");
    // Ten ticks would be well past the limit of six if they counted.
    tick(TicksWhileConnecting);
    // Listens again on the port from the settings, so that the thread's next attempt gets through.
    QVERIFY(host().listen());
    QTcpSocket* socket = host().waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "a refused thread must keep trying");
    // A heartbeat as the first frame would reset the count and hide ten ticks carried over from
    // connecting, so another frame has to come before it.
    if (onControl()) {
        ScriptedHost::sendFrame(socket, VersionFrame);
        QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains(VersionText); }, FrameWaitMs),
                 "the version frame must be reported");
    } else {
        ScriptedHost::sendFrame(socket, side->ignored);
    }
    sendHeartbeatAndWait(socket);
    QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) < 0 &&
                 LogCapture::indexOf(side->className + QStringLiteral(" run exit")) < 0,
             "ticks before the connection must not count");
}

void tst_LinkClientThread::silentLinkEndsOnTheRealTimer_data()
{
    addLinkRows();
}

// The one case on the real one-second timer: a host that falls silent is
// given up after six ticks although no byte arrives.
void tst_LinkClientThread::silentLinkEndsOnTheRealTimer()
{
    QFETCH(QString, link);
    selectLink(link);
    startThread(Ticks::Real);
    QTcpSocket* socket = nullptr;
    acceptAndLink(socket);
    if (QTest::currentTestFailed()) {
        return;
    }
    if (onControl()) {
        QVERIFY2(QTest::qWaitFor(
                     [] { return LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) >= 0; },
                     RealTimerLossWaitMs),
                 "a silent host must be given up");
        const QString line =
            LogCapture::lines().at(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^heartBeat is (\\d+),break$")).match(line);
        // At least 6 and not exactly 6, because a real tick can still land between reaching the
        // limit and the end of the receive wait, which gives 7.
        QVERIFY2(m.hasMatch() && m.captured(1).toInt() >= 6, qPrintable("unexpected line " + line));
        QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains(LinkedFalse); }, FrameWaitMs),
                 "heartbeat loss is reported as updateLinkedFlag(false)");
    }
    QVERIFY2(ScriptedHost::waitForClose(socket, RealTimerLossWaitMs),
             "a silent host must be given up");
    expectReconnection();
}

void tst_LinkClientThread::stopIsPrompt_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("state");

    // Each link gets the three states in which a stop can find it. The C strings are stored as
    // QString, which matches the columns.
    for (const char* link : {"control", "ground"}) {
        QTest::addRow("%s: connecting to a refusing host", link) << link << "connecting";
        QTest::addRow("%s: linked, waiting for the next frame", link) << link << "linked";
        QTest::addRow("%s: connected, nothing received yet", link) << link << "connected";
    }
}

void tst_LinkClientThread::stopIsPrompt()
{
    QFETCH(QString, link);
    selectLink(link);
    QFETCH(QString, state);

    if (state == QLatin1String("connecting")) {
        host().refuse();
    }
    startThread(Ticks::Real);
    // Stays null in the connecting state, so the check for a closed connection at the end is
    // skipped there.
    QTcpSocket* socket = nullptr;
    if (state == QLatin1String("connecting")) {
        // The first attempt is refused at once; the thread now waits before
        // the next one.
        QVERIFY(LogCapture::waitFor(side->socketWord + QStringLiteral(" new socket bind ok"),
                                    FrameWaitMs));
    } else if (state == QLatin1String("linked")) {
        acceptAndLink(socket);
    } else {
        socket = host().waitForConnection(ConnectWaitMs);
        QVERIFY(socket);
        // The host can accept before the thread has noticed, so the log line is awaited to make
        // sure that the stop meets a connected thread.
        QVERIFY(LogCapture::waitFor(side->hostIpLine, FrameWaitMs));
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    QElapsedTimer clock;
    clock.start();
    // Deleting the thread object is the stop under test. The time covers the whole destructor,
    // including its wait for the run to end. cleanup() later resets an empty pointer, which does
    // nothing.
    thread.reset();
    const qint64 took = clock.elapsed();
    QVERIFY2(took < StopBoundMs, qPrintable(QStringLiteral("stopping took %1 ms").arg(took)));
    QVERIFY(LogCapture::indexOf(side->className + QStringLiteral(" ~")) >= 0);
    if (socket) {
        QVERIFY2(ScriptedHost::waitForClose(socket, FrameWaitMs),
                 "a stopped thread closes its connection");
    }
}

// Runs the tests under a QCoreApplication, which gives the sockets and queued reports an event
// loop without needing a display.
QTEST_GUILESS_MAIN(tst_LinkClientThread)
#include "tst_linkclientthread.moc"
