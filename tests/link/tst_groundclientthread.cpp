/*
 * Plays the ground host to a real GroundClientThread. Unlike the control tests there is no relay:
 * the thread is judged by the replies on the socket, by the connection closing and by its log
 * lines. initTestCase opens one port and writes it to the settings, init reopens it after a case
 * that refused connections, and cleanup ends the thread before the sockets. A case starts the
 * thread with its timer stopped, accepts the connection and sends frames or invokes ticks; most
 * that end the link then expect a new pass that answers a heartbeat.
 */
#include "GroundClientThread.h"
#include "LinkTestHost.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Generous bounds for things that happen at once on loopback.
constexpr int ConnectWaitMs = 5000; // a refused attempt is retried about once a second
constexpr int FrameWaitMs = 3000;
// A receive waits about one tick; a silent link ends within one more.
constexpr int SilentEndWaitMs = 3000;
// Stopping must not wait out the one-second receive or pacing bound.
constexpr qint64 StopBoundMs = 500;

// The reply starts with AA although the ground heartbeat it answers starts with BB.
const QByteArray HeartbeatReply = hexBytes("AA AF 04 01 01 5F");
const QByteArray Heartbeat = hexBytes("BB 00 04");

} // namespace

class tst_GroundClientThread : public QObject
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
    void stopIsPrompt_data();
    void stopIsPrompt();

private:
    void startThread();
    void tick(int count);
    void sendHeartbeatAndWait(QTcpSocket* socket);
    void expectReconnection();

    ScriptedHost host;
    std::unique_ptr<GroundClientThread> thread;
};

void tst_GroundClientThread::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();
    QVERIFY2(host.listen(), "the scripted host needs a loopback port");
    TestEnvironment::Peers peers;
    // Only the ground port is set here, and it must be known first, so listen() comes before.
    peers.groundPort = host.port();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_GroundClientThread::init()
{
    // Also called while the port is already open, after a case that did not refuse; it must
    // succeed then too.
    QVERIFY2(host.listen(), "the scripted host could not listen again on its port");
    LogCapture::clear();
}

void tst_GroundClientThread::cleanup()
{
    // Ended first, so that the thread does not answer the dropped connection with a new attempt.
    thread.reset();
    host.dropAll();
}

void tst_GroundClientThread::startThread()
{
    thread.reset(new GroundClientThread);
    auto* timer = thread->findChild<QTimer*>();
    QVERIFY2(timer, "the thread owns its tick timer");
    QVERIFY2(timer->isActive() && timer->interval() == 1000 && !timer->isSingleShot(),
             "the tick timer runs every 1000 ms from construction on");
    // The cases drive the ticks themselves, so that no real tick can land
    // between the steps of a script.
    timer->stop();
    thread->start();
}

void tst_GroundClientThread::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        // A direct call on the test's thread: the tick is counted on return, and a slot that
        // cannot be found by name gives false.
        QVERIFY(QMetaObject::invokeMethod(thread.get(), "heartBeatTimer", Qt::DirectConnection));
    }
}

void tst_GroundClientThread::sendHeartbeatAndWait(QTcpSocket* socket)
{
    // Reading exactly one reply leaves the socket empty, so the next wait for bytes cannot be met
    // by an old reply.
    ScriptedHost::sendFrame(socket, Heartbeat);
    QVERIFY2(ScriptedHost::waitForBytes(socket, HeartbeatReply.size(), FrameWaitMs),
             "a heartbeat frame must be answered");
    QCOMPARE(hexText(socket->read(HeartbeatReply.size())), hexText(HeartbeatReply));
}

void tst_GroundClientThread::expectReconnection()
{
    QVERIFY2(LogCapture::waitFor(QStringLiteral("GroundClientThread run exit"), FrameWaitMs),
             "an ended connection logs the end of the pass");
    const int exit = LogCapture::indexOf(QStringLiteral("GroundClientThread run exit"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     // The search starts at the exit line because the first pass has a "run begin"
                     // of its own further up.
                     return LogCapture::indexOf(QStringLiteral("GroundClientThread run begin"),
                                                exit) > exit;
                 },
                 FrameWaitMs),
             "a new pass must begin after the connection ended");
    QTcpSocket* again = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(again, "the thread must connect again");
    sendHeartbeatAndWait(again);
    // The ground link writes none of the control link's lines.
    QVERIFY(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is")) < 0);
    // A peer close and a heartbeat loss both end a pass here without these lines, so the exit line
    // is what the tests can wait for.
    QVERIFY(LogCapture::indexOf(QStringLiteral("control nRead = 0")) < 0);
}

void tst_GroundClientThread::constructionStartsTheTickTimer()
{
    {
        GroundClientThread unstarted;
        QCOMPARE(LogCapture::lines(), QStringList{"GroundClientThread build"});
    }
    QCOMPARE(LogCapture::lines(),
             (QStringList{"GroundClientThread build", "GroundClientThread ~"}));

    LogCapture::clear();
    startThread();
    QTcpSocket* socket = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect to the ground host from the settings");
    sendHeartbeatAndWait(socket);
    // The answered heartbeat comes after connecting, so the six start-up lines are in the log by
    // now.
    const QStringList log = LogCapture::lines();
    const QStringList start{"GroundClientThread build",  "GroundClientThread run begin",
                            "ground new socket begin",   "ground new socket bind ok",
                            "ground new socket success", "Ground host IP: 127.0.0.1 length: 9"};
    QVERIFY2(log.mid(0, start.size()) == start,
             qPrintable("start-up log differs: " + log.join(QLatin1String(" | "))));
}

// Frames sent at once, each padded to the receive buffer; the host then
// half-closes and reads every reply the thread sent before it closed.
void tst_GroundClientThread::frames_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("replies");

    QTest::newRow("heartbeat BB 00 04") << QStringList{"BB 00 04"} << 1;
    QTest::newRow("heartbeat as a host sends it") << QStringList{"BB 00 04 01 01 C1"} << 1;
    // The second byte does not matter: 7F is answered like 00, so three frames give three replies.
    QTest::newRow("heartbeats in a row") << QStringList{"BB 00 04", "BB 7F 04 00", "BB 00 04"} << 3;
    QTest::newRow("control heartbeat ignored") << QStringList{"AA 00 04", "AA 05 04"} << 0;
    QTest::newRow("control version ignored")
        << QStringList{"AA 00 00 09 02 01 2C 00 64 00 C8 01 F4"} << 0;
    QTest::newRow("other command ignored") << QStringList{"BB 00 00", "BB 00 05"} << 0;
    QTest::newRow("ignored between heartbeats")
        << QStringList{"BB 00 04", "AA 00 04", "BB 00 04"} << 2;
    // The receive starts with a control heartbeat, which is ignored, and the ground heartbeat
    // behind it is dropped with it.
    QTest::newRow("only the first frame of a receive counts")
        << QStringList{"AA 00 04 BB 00 04"} << 0;
}

void tst_GroundClientThread::frames()
{
    QFETCH(QStringList, frames);
    QFETCH(int, replies);

    startThread();
    QTcpSocket* socket = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect to the ground host from the settings");
    for (const QString& frame : qAsConst(frames)) {
        ScriptedHost::sendFrame(socket, hexBytes(qPrintable(frame)));
    }
    // Half-closing lets the thread read all the frames first and keeps its replies readable
    // afterwards.
    ScriptedHost::finishSending(socket);
    QVERIFY2(ScriptedHost::waitForClose(socket, FrameWaitMs),
             "the end of the stream must end the connection");
    // The replies are the only trace a frame leaves. With 0 expected, the socket must hold no
    // bytes at all; with 3, it must hold 18.
    QCOMPARE(hexText(socket->readAll()), hexText(HeartbeatReply.repeated(replies)));
}

// Steps after the first heartbeat: T one tick, H a heartbeat (waits for its
// reply), I an ignored frame (last step only).
void tst_GroundClientThread::missedHeartbeats_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ends");

    // The ignored frame ends the wait for data, so the count of 6 is noticed without waiting for
    // the receive to time out.
    QTest::newRow("six ticks, then a frame") << "TTTTTTI" << true;
    QTest::newRow("silent after six ticks") << "TTTTTT" << true;
    QTest::newRow("five ticks keep the link") << "TTTTTI" << false;
    // Five ticks, a reset to 0 and five more: the count ends at 5 although ten ticks were given.
    QTest::newRow("a heartbeat resets the count") << "TTTTTHTTTTTI" << false;
}

void tst_GroundClientThread::missedHeartbeats()
{
    QFETCH(QString, script);
    QFETCH(bool, ends);

    startThread();
    QTcpSocket* socket = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect");
    // Answered, so the thread has passed the count reset of a new connection.
    sendHeartbeatAndWait(socket);
    for (QChar step : qAsConst(script)) {
        if (step == QLatin1Char('T')) {
            tick(1);
        } else if (step == QLatin1Char('H')) {
            sendHeartbeatAndWait(socket);
        } else {
            // A control heartbeat counts as received data but not as a ground heartbeat, so it
            // leaves the count as it is.
            ScriptedHost::sendFrame(socket, hexBytes("AA 00 04"));
        }
    }

    if (!ends) {
        // Its reply shows that the thread has handled the script's last frame and kept the
        // connection, so the checks below are not too early.
        sendHeartbeatAndWait(socket);
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QVERIFY(LogCapture::indexOf(QStringLiteral("GroundClientThread run exit")) < 0);
        return;
    }
    // With no frame to wake it, the thread notices the loss only when its receive times out, hence
    // the longer reason for this bound.
    QVERIFY2(ScriptedHost::waitForClose(socket, SilentEndWaitMs),
             "six ticks without a heartbeat must end the connection");
    expectReconnection();
}

void tst_GroundClientThread::peerEnds_data()
{
    QTest::addColumn<bool>("reset");

    QTest::newRow("orderly close") << false;
    QTest::newRow("reset") << true;
}

void tst_GroundClientThread::peerEnds()
{
    QFETCH(bool, reset);

    startThread();
    QTcpSocket* socket = host.waitForConnection(ConnectWaitMs);
    QVERIFY2(socket, "the thread must connect");
    // Makes sure the link is in use before it is ended, so the case does not test a connection
    // that is still being set up.
    sendHeartbeatAndWait(socket);
    if (reset) {
        ScriptedHost::reset(socket);
    } else {
        socket->disconnectFromHost();
    }
    expectReconnection();
}

void tst_GroundClientThread::stopIsPrompt_data()
{
    QTest::addColumn<QString>("state");

    QTest::newRow("connecting to a refusing host") << "connecting";
    QTest::newRow("linked, waiting for the next frame") << "linked";
    QTest::newRow("connected, nothing received yet") << "connected";
}

void tst_GroundClientThread::stopIsPrompt()
{
    QFETCH(QString, state);

    if (state == QLatin1String("connecting")) {
        // Done before the thread starts, so that no attempt can succeed.
        host.refuse();
    }
    startThread();
    QTcpSocket* socket = nullptr;
    if (state == QLatin1String("connecting")) {
        // The line is written before the attempt to connect, so the thread is now trying or
        // waiting to try again.
        QVERIFY(LogCapture::waitFor(QStringLiteral("ground new socket bind ok"), FrameWaitMs));
    } else {
        socket = host.waitForConnection(ConnectWaitMs);
        QVERIFY(socket);
        if (state == QLatin1String("linked")) {
            sendHeartbeatAndWait(socket);
        } else {
            // The last start-up line shows that connecting is over; nothing has been sent, so the
            // thread has no frame to handle.
            QVERIFY(LogCapture::waitFor(QStringLiteral("Ground host IP: 127.0.0.1 length: 9"),
                                        FrameWaitMs));
        }
    }

    QElapsedTimer clock;
    clock.start();
    // Destroying the thread object is the stop being measured, and the destructor's log line is
    // checked right after it.
    thread.reset();
    const qint64 took = clock.elapsed();
    QVERIFY2(took < StopBoundMs, qPrintable(QStringLiteral("stopping took %1 ms").arg(took)));
    QVERIFY(LogCapture::indexOf(QStringLiteral("GroundClientThread ~")) >= 0);
    // Null in the "connecting" state, where no connection was made.
    if (socket) {
        QVERIFY2(ScriptedHost::waitForClose(socket, FrameWaitMs),
                 "a stopped thread closes its connection");
    }
}

QTEST_GUILESS_MAIN(tst_GroundClientThread)
#include "tst_groundclientthread.moc"
