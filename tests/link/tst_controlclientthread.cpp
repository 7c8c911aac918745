/*
 * Plays the vehicle host to a real ControlClientThread and checks what the thread answers, reports
 * and logs. One port serves the whole run, since initTestCase writes it to the settings once; init
 * reopens it, and cleanup ends the thread before it drops the sockets and the relay. A case starts
 * the thread, accepts its connection, sends frames and compares the bytes read back, the relay's
 * events and the log lines. A QVERIFY that fails inside a helper leaves only that helper, so
 * callers of acceptAndLink check currentTestFailed() before they go on.
 */
#include "ControlClientThread.h"
#include "LinkTestHost.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Generous bounds for things that happen at once on loopback.
constexpr int ConnectWaitMs = 5000; // a refused attempt is retried about once a second
constexpr int FrameWaitMs = 3000;
// A receive waits about one tick; a silent link ends within one more.
constexpr int SilentEndWaitMs = 3000;
// Six real ticks, the last receive bound, and slack.
constexpr int RealTimerLossWaitMs = 10000;
// Stopping must not wait out the one-second receive or pacing bound.
constexpr qint64 StopBoundMs = 500;

const QByteArray HeartbeatReply = hexBytes("AA AF 04 01 01 5F");
const QByteArray Heartbeat = hexBytes("AA 05 04");
// Byte 4 is the first number and four big-endian 16-bit values follow: 02 gives 2, 01 2C gives
// 300, 00 64 gives 100, 00 C8 gives 200 and 01 F4 gives 500, as in VersionText.
const QByteArray VersionFrame = hexBytes("AA 00 00 09 02 01 2C 00 64 00 C8 01 F4");
const QString VersionText = QStringLiteral("version 2 300 100 200 500");

} // namespace

// Stands in for the window: receives the thread's reports queued, on this
// thread, and keeps them in the order they arrive.
class Relay : public QObject
{
    Q_OBJECT

public:
    QStringList events;
    bool offThreadReport = false;

public slots:
    void VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer)
    {
        // thread() is the thread this relay lives in. The flag is only ever or-ed, so one direct
        // delivery is kept until cleanup looks at it.
        offThreadReport |= QThread::currentThread() != thread();
        // The cast to a signed number keeps arg() from printing a character, and makes byte FE
        // read as -2 whether plain char is signed or not.
        events << QStringLiteral("version %1 %2 %3 %4 %5")
                      .arg(int(static_cast<signed char>(hardType)))
                      .arg(hardVer)
                      .arg(softVer)
                      .arg(ProtocolVer)
                      .arg(BootVer);
    }
    void updateLinkedFlag(bool flag)
    {
        offThreadReport |= QThread::currentThread() != thread();
        events << (flag ? QStringLiteral("linked true") : QStringLiteral("linked false"));
    }
};

class tst_ControlClientThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionStartsTheTickTimer();
    void frames_data();
    void frames();
    void missedHeartbeats_data();
    void missedHeartbeats();
    void peerEnds_data();
    void peerEnds();
    void ticksWhileConnectingDoNotCount();
    void silentLinkEndsOnTheRealTimer();
    void stopIsPrompt_data();
    void stopIsPrompt();

private:
    enum class Ticks
    {
        // Invoked stops the thread's own timer and leaves the ticks to tick(); Real lets the
        // one-second timer run.
        Invoked,
        Real
    };
    void startThread(Ticks ticks);
    void tick(int count);
    // Accepts the thread's connection and links it with one heartbeat.
    void acceptAndLink(QTcpSocket*& socket);
    void sendHeartbeatAndWait(QTcpSocket* socket);
    void expectReconnection();

    ScriptedHost host;
    // One per test: reports still queued from the thread of a finished test
    // die with it.
    std::unique_ptr<Relay> relay;
    // Declared after the relay and the host, so it is also destroyed before them if cleanup did
    // not get to reset it.
    std::unique_ptr<ControlClientThread> thread;
};

void tst_ControlClientThread::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();
    QVERIFY2(host.listen(), "the scripted host needs a loopback port");
    TestEnvironment::Peers peers;
    // The port is known only once the host listens, so the settings are written after listen().
    peers.controlPort = host.port();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_ControlClientThread::init()
{
    // Reopens the port after a case that called refuse(). In other cases the host is still
    // listening here, and the call must succeed then too.
    QVERIFY2(host.listen(), "the scripted host could not listen again on its port");
    LogCapture::clear();
    relay.reset(new Relay);
}

void tst_ControlClientThread::cleanup()
{
    // The thread goes first: otherwise it would see its connection dropped and try to connect
    // again while the case is being torn down.
    thread.reset();
    host.dropAll();
    // Copied out before the relay is destroyed, and checked last, because a failing QVERIFY
    // returns at once and would skip the rest of the cleanup.
    const bool offThread = relay->offThreadReport;
    relay.reset();
    QVERIFY2(!offThread, "reports must arrive queued, on the receiver's thread");
}

void tst_ControlClientThread::startThread(Ticks ticks)
{
    thread.reset(new ControlClientThread);
    // The timer is reached as a child object of the thread, so it must keep that parent for these
    // tests to control it.
    auto* timer = thread->findChild<QTimer*>();
    QVERIFY2(timer, "the thread owns its tick timer");
    QVERIFY2(timer->isActive() && timer->interval() == 1000 && !timer->isSingleShot(),
             "the tick timer runs every 1000 ms from construction on");
    // Most cases drive the ticks themselves, so that no real tick can land
    // between the steps of a script.
    if (ticks == Ticks::Invoked) {
        timer->stop();
    }
    // String-based connections are matched at run time, so a changed signature shows up only as a
    // false result. They are made before start(), so that no early report is missed.
    QVERIFY(connect(thread.get(), SIGNAL(VersionInfo(char, int, int, int, int)), relay.get(),
                    SLOT(VersionInfo(char, int, int, int, int))));
    QVERIFY(connect(thread.get(), SIGNAL(updateLinkedFlag(bool)), relay.get(),
                    SLOT(updateLinkedFlag(bool))));
    thread->start();
}

void tst_ControlClientThread::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        // The slot is looked up by name and runs directly on the test's thread, so the tick has
        // been counted when the call returns.
        QVERIFY(QMetaObject::invokeMethod(thread.get(), "heartBeatTimer", Qt::DirectConnection));
    }
}

void tst_ControlClientThread::sendHeartbeatAndWait(QTcpSocket* socket)
{
    // Counted before the frame is sent, so that an earlier "linked true" cannot satisfy the wait
    // below.
    const int linkedBefore = relay->events.count(QStringLiteral("linked true"));
    ScriptedHost::sendFrame(socket, Heartbeat);
    // The reply comes over the socket and the report through the event queue, so neither proves
    // the other and both are waited for.
    QVERIFY2(ScriptedHost::waitForBytes(socket, HeartbeatReply.size(), FrameWaitMs),
             "a heartbeat frame must be answered");
    QCOMPARE(socket->read(HeartbeatReply.size()), HeartbeatReply);
    QVERIFY2(QTest::qWaitFor(
                 [&] { return relay->events.count(QStringLiteral("linked true")) > linkedBefore; },
                 FrameWaitMs),
             "each heartbeat frame must be followed by updateLinkedFlag(true)");
}

void tst_ControlClientThread::acceptAndLink(QTcpSocket*& socket)
{
    // The socket is handed back by reference because QVERIFY needs a function that returns void.
    // It may be null after a failure.
    socket = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect to the control host from the settings");
    sendHeartbeatAndWait(socket);
}

void tst_ControlClientThread::expectReconnection()
{
    QVERIFY2(LogCapture::waitFor(QStringLiteral("ControlClientThread run exit"), FrameWaitMs),
             "an ended connection logs the end of the pass");
    // The first pass also logged a "run begin", so the search for the new one has to start at the
    // exit line. With none there, indexOf gives -1 and the wait goes on.
    const int exit = LogCapture::indexOf(QStringLiteral("ControlClientThread run exit"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return LogCapture::indexOf(QStringLiteral("ControlClientThread run begin"),
                                                exit) > exit;
                 },
                 FrameWaitMs),
             "a new pass must begin after the connection ended");
    QTcpSocket* again = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(again, "the thread must connect again");
    // A full heartbeat exchange shows that the new pass works, not just that it connects.
    sendHeartbeatAndWait(again);
}

void tst_ControlClientThread::constructionStartsTheTickTimer()
{
    {
        // Never started, so the log can hold nothing but the constructor's line, and after the
        // block the destructor's.
        ControlClientThread unstarted;
        QCOMPARE(LogCapture::lines(), QStringList{"ControlClientThread build"});
    }
    QCOMPARE(LogCapture::lines(),
             (QStringList{"ControlClientThread build", "ControlClientThread ~"}));

    LogCapture::clear();
    startThread(Ticks::Real);
    QTcpSocket* socket = nullptr;
    acceptAndLink(socket);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Read after a heartbeat was answered, by which time the thread has finished connecting and
    // written its start-up lines.
    const QStringList log = LogCapture::lines();
    const QStringList start{"ControlClientThread build",  "ControlClientThread run begin",
                            "control new socket begin",   "control new socket bind ok",
                            "control new socket success", "Control host IP: 127.0.0.1 length: 9"};
    // Only the first six lines are compared; whatever the thread logs after them is left open.
    QVERIFY2(log.mid(0, start.size()) == start,
             qPrintable("start-up log differs: " + log.join(QLatin1String(" | "))));
}

// Each row is a list of frames, sent at once. Every frame is padded to the
// receive buffer so that each receive reads one frame; a frame marked "raw:"
// goes unpadded (only as the last one). The host then half-closes, so every
// report and reply the frames cause is in before the thread's final
// "linked false".
void tst_ControlClientThread::frames_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("heartbeat AA 05 04") << QStringList{"AA 05 04"} << QStringList{"linked true"};
    // The second byte differs from the row above and more bytes follow, yet the result is the
    // same.
    QTest::newRow("heartbeat as a host sends it")
        << QStringList{"AA 00 04 01 01 B0"} << QStringList{"linked true"};
    QTest::newRow("heartbeats in a row")
        << QStringList{"AA 05 04", "AA 05 04", "AA 05 04"}
        << QStringList{"linked true", "linked true", "linked true"};
    QTest::newRow("version before the first heartbeat")
        << QStringList{"AA 00 00 09 02 01 2C 00 64 00 C8 01 F4", "AA 05 04"}
        << QStringList{VersionText, "linked true"};
    QTest::newRow("version after a heartbeat")
        << QStringList{"AA 05 04", "AA 00 00 09 02 01 2C 00 64 00 C8 01 F4"}
        << QStringList{"linked true", VersionText};
    // The values are signed: FE is -2, FF 38 is -200 and 80 00 is -32768, the lowest 16-bit value.
    QTest::newRow("negative and large versions")
        << QStringList{"AA 00 00 09 FE FF 38 00 7B 00 6E 80 00"}
        << QStringList{"version -2 -200 123 110 -32768"};
    // The first frame fills the value bytes with 7F FF. The second stops after nine bytes, so its
    // last two values must read 0; 32767 there would mean that bytes of the previous receive were
    // left in the buffer.
    QTest::newRow("version cut after byte 8 reads zeros")
        << QStringList{"AA 00 00 09 07 7F FF 7F FF 7F FF 7F FF", "raw:AA 00 00 09 02 01 2C 00 64"}
        << QStringList{"version 7 32767 32767 32767 32767", "version 2 300 100 0 0"};
    QTest::newRow("ground heartbeat ignored")
        << QStringList{"BB 00 04", "AA 05 04"} << QStringList{"linked true"};
    QTest::newRow("ground start byte, version command ignored")
        << QStringList{"BB 00 00 09 02 01 2C 00 64 00 C8 01 F4"} << QStringList{};
    QTest::newRow("unknown command ignored") << QStringList{"AA 00 07 01 01"} << QStringList{};
    QTest::newRow("zero bytes ignored") << QStringList{"00 00 00 00"} << QStringList{};
    // Both frames arrive in one receive. The version frame behind the heartbeat is dropped, not
    // kept for the next receive.
    QTest::newRow("only the first frame of a receive counts")
        << QStringList{"AA 05 04 AA 00 00 09 02 01 2C 00 64 00 C8 01 F4"}
        << QStringList{"linked true"};
    QTest::newRow("only the first frame of a receive counts, version first")
        << QStringList{"AA 00 00 09 02 01 2C 00 64 00 C8 01 F4 AA 05 04"}
        << QStringList{VersionText};
}

void tst_ControlClientThread::frames()
{
    QFETCH(QStringList, frames);
    QFETCH(QStringList, events);

    startThread(Ticks::Invoked);
    QTcpSocket* socket = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect to the control host from the settings");
    for (const QString& frame : qAsConst(frames)) {
        if (frame.startsWith(QLatin1String("raw:"))) {
            // mid(4) cuts off "raw:". Without padding, a frame sent after this one could be read
            // in the same receive and be lost, which is why it may only come last.
            socket->write(hexBytes(qPrintable(frame.mid(4))));
        } else {
            ScriptedHost::sendFrame(socket, hexBytes(qPrintable(frame)));
        }
    }
    // A full close here could lose replies that are still on their way; half-closing keeps them
    // readable for the comparison below.
    ScriptedHost::finishSending(socket);
    QVERIFY2(ScriptedHost::waitForClose(socket, FrameWaitMs),
             "the end of the stream must end the connection");
    QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains("linked false"); }, FrameWaitMs),
             "the end of a connection is reported as updateLinkedFlag(false)");

    // The whole list is compared, so an extra, missing or reordered report fails the row as well.
    QCOMPARE(relay->events, events + QStringList{"linked false"});
    // Each expected "linked true" stands for one reply: three heartbeats must give 18 bytes, and a
    // row without heartbeats none.
    const int heartbeats = events.count(QStringLiteral("linked true"));
    QCOMPARE(hexText(socket->readAll()), hexText(HeartbeatReply.repeated(heartbeats)));
    QVERIFY2(LogCapture::indexOf(QStringLiteral("control nRead = 0")) >= 0,
             "a peer close is logged");
}

// A script of steps after the link is up: T one tick, V a version frame
// (waits for its report), H a heartbeat (waits for its reply), I an ignored
// frame (last step only). breakLine is the expected log line, or empty when
// the link must stay up.
void tst_ControlClientThread::missedHeartbeats_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("breakLine");

    QTest::newRow("six ticks, then a version frame") << "TTTTTTV"
                                                     << "heartBeat is 6,break";
    QTest::newRow("seven ticks report the count") << "TTTTTTTV"
                                                  << "heartBeat is 7,break";
    // Three ticks before the version frame and three after it still add up to 6.
    QTest::newRow("a version frame does not reset") << "TTTVTTTV"
                                                    << "heartBeat is 6,break";
    // The frame causes no report, but its arrival ends the wait for data, and the count is then
    // found at 6.
    QTest::newRow("an ignored frame is a receive") << "TTTTTTI"
                                                   << "heartBeat is 6,break";
    QTest::newRow("silent after six ticks") << "TTTTTT"
                                            << "heartBeat is 6,break";
    QTest::newRow("five ticks keep the link") << "TTTTTV"
                                              << "";
    // Ten ticks in all, but the heartbeat sets the count back to 0 after the fifth, so it ends at
    // 5.
    QTest::newRow("a heartbeat resets the count") << "TTTTTHTTTTTV"
                                                  << "";
}

void tst_ControlClientThread::missedHeartbeats()
{
    QFETCH(QString, script);
    QFETCH(QString, breakLine);

    startThread(Ticks::Invoked);
    QTcpSocket* socket = nullptr;
    acceptAndLink(socket);
    if (QTest::currentTestFailed()) {
        return;
    }
    for (QChar step : qAsConst(script)) {
        if (step == QLatin1Char('T')) {
            tick(1);
        } else if (step == QLatin1Char('V')) {
            // A script may hold several V steps, so the wait is for one more report than before,
            // not for any report.
            const int before = relay->events.count(VersionText);
            ScriptedHost::sendFrame(socket, VersionFrame);
            QVERIFY2(QTest::qWaitFor([&] { return relay->events.count(VersionText) > before; },
                                     FrameWaitMs),
                     "a version frame must be reported");
        } else if (step == QLatin1Char('H')) {
            sendHeartbeatAndWait(socket);
        } else {
            // An ignored frame has no visible effect to wait for. A step after it could overtake
            // it, so it has to be the last.
            ScriptedHost::sendFrame(socket, hexBytes("BB 00 00"));
        }
    }

    if (breakLine.isEmpty()) {
        // The answered heartbeat proves that the thread has got past the script's last frame, so a
        // break line would already be in the log.
        sendHeartbeatAndWait(socket);
        QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) < 0,
                 "the link must stay up");
        QVERIFY(!relay->events.contains("linked false"));
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        return;
    }

    QVERIFY2(LogCapture::waitFor(breakLine, SilentEndWaitMs),
             qPrintable("expected \"" + breakLine + "\" in: " + LogCapture::lines().join(" | ")));
    QVERIFY2(ScriptedHost::waitForClose(socket, FrameWaitMs),
             "the thread must close the connection it gave up");
    QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains("linked false"); }, FrameWaitMs),
             "heartbeat loss is reported as updateLinkedFlag(false)");
    QCOMPARE(relay->events.last(), QStringLiteral("linked false"));
    // The break line is known to exist by now, so a missing exit line, -1, fails this check too.
    QVERIFY2(LogCapture::indexOf(QStringLiteral("ControlClientThread run exit")) >
                 LogCapture::indexOf(breakLine),
             "the pass ends after the break");
    expectReconnection();
}

void tst_ControlClientThread::peerEnds_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("nReadLogged");

    // An orderly close makes a receive return 0 bytes, which is logged. A reset makes it fail
    // instead, so that line must be absent.
    QTest::newRow("orderly close") << false << true;
    QTest::newRow("reset") << true << false;
}

void tst_ControlClientThread::peerEnds()
{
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
    QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains("linked false"); }, FrameWaitMs),
             "the end of the connection is reported as updateLinkedFlag(false)");
    QCOMPARE(LogCapture::indexOf(QStringLiteral("control nRead = 0")) >= 0, nReadLogged);
    expectReconnection();
}

// A connection that takes long to come up does not count against the limit.
void tst_ControlClientThread::ticksWhileConnectingDoNotCount()
{
    // Closed before the thread starts, so that its first attempt is refused.
    host.refuse();
    startThread(Ticks::Invoked);
    QVERIFY2(LogCapture::waitFor(QStringLiteral("control new socket bind ok"), FrameWaitMs),
             "the thread must try to connect");
    // Ten ticks are well over the limit of six, so a count carried into the connection would end
    // it at the first receive.
    tick(10);
    QVERIFY(host.listen());
    QTcpSocket* socket = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "a refused thread must keep trying");
    // A version frame goes first because it does not reset the count; a heartbeat here would hide
    // ticks that were wrongly kept.
    ScriptedHost::sendFrame(socket, VersionFrame);
    QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains(VersionText); }, FrameWaitMs),
             "the version frame must be reported");
    sendHeartbeatAndWait(socket);
    QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) < 0,
             "ticks before the connection must not count");
}

// The one case on the real one-second timer: a host that falls silent is
// given up after six ticks although no byte arrives.
void tst_ControlClientThread::silentLinkEndsOnTheRealTimer()
{
    startThread(Ticks::Real);
    QTcpSocket* socket = nullptr;
    acceptAndLink(socket);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY2(QTest::qWaitFor(
                 [] { return LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) >= 0; },
                 RealTimerLossWaitMs),
             "a silent host must be given up");
    const QString line =
        LogCapture::lines().at(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")));
    // The count may be above 6, since another real tick can fall between the sixth one and the
    // thread's check.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^heartBeat is (\\d+),break$")).match(line);
    QVERIFY2(m.hasMatch() && m.captured(1).toInt() >= 6, qPrintable("unexpected line " + line));
    QVERIFY2(QTest::qWaitFor([&] { return relay->events.contains("linked false"); }, FrameWaitMs),
             "heartbeat loss is reported as updateLinkedFlag(false)");
    expectReconnection();
}

void tst_ControlClientThread::stopIsPrompt_data()
{
    QTest::addColumn<QString>("state");

    QTest::newRow("connecting to a refusing host") << "connecting";
    QTest::newRow("linked, waiting for the next frame") << "linked";
    QTest::newRow("connected, nothing received yet") << "connected";
}

void tst_ControlClientThread::stopIsPrompt()
{
    QFETCH(QString, state);

    if (state == QLatin1String("connecting")) {
        host.refuse();
    }
    startThread(Ticks::Real);
    QTcpSocket* socket = nullptr;
    if (state == QLatin1String("connecting")) {
        // The first attempt is refused at once; the thread now waits before
        // the next one.
        QVERIFY(LogCapture::waitFor(QStringLiteral("control new socket bind ok"), FrameWaitMs));
    } else if (state == QLatin1String("linked")) {
        acceptAndLink(socket);
    } else {
        socket = host.waitForConnection(ConnectWaitMs);
        QVERIFY(socket);
        // This is the last of the start-up lines, so the connection is up and no frame has been
        // sent on it.
        QVERIFY(LogCapture::waitFor(QStringLiteral("Control host IP: 127.0.0.1 length: 9"),
                                    FrameWaitMs));
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    QElapsedTimer clock;
    // Only the destructor is timed; the set-up above may take as long as its own waits allow.
    clock.start();
    thread.reset();
    const qint64 took = clock.elapsed();
    QVERIFY2(took < StopBoundMs, qPrintable(QStringLiteral("stopping took %1 ms").arg(took)));
    QVERIFY(LogCapture::indexOf(QStringLiteral("ControlClientThread ~")) >= 0);
    // In the "connecting" state no connection was ever accepted, so there is none to see closed.
    if (socket) {
        QVERIFY2(ScriptedHost::waitForClose(socket, FrameWaitMs),
                 "a stopped thread closes its connection");
    }
}

QTEST_GUILESS_MAIN(tst_ControlClientThread)
#include "tst_controlclientthread.moc"
