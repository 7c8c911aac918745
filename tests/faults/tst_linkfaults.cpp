#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkFrame.h"
#include "LinkTestFrames.h"
#include "LinkTestHost.h"
#include "ReportRelay.h"
#include "TestEnvironment.h"

#include "Settings.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int FlapCount = 100;
// A flood big enough to fill every buffer between the host and the thread
// many times over, when the host reads no reply.
constexpr int FloodFrames = 20000;
// A host write that cannot go on for this long means the thread stopped reading.
constexpr int FloodStuckMs = 3000;

int entriesOf(const char* folder)
{
    return QDir(QString::fromLatin1(folder))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
        .size();
}

QByteArray padded(const QByteArray& frame)
{
    return frame + QByteArray(int(LinkFrame::ReceiveBufferSize) - frame.size(), '\0');
}

// A vehicle host on a loopback port of its own, driven by the test thread
// with plain sockets, so that it can refuse nothing, close at once, hold a
// connection or flood it exactly as a script says.
class RawHost
{
public:
    ~RawHost()
    {
        dropAll();
        if (listenFd >= 0) {
            ::close(listenFd);
        }
    }
    bool listen()
    {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listenFd, 16) != 0 ||
            ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return false;
        }
        boundPort = ntohs(address.sin_port);
        return true;
    }
    int port() const { return boundPort; }
    int listener() const { return listenFd; }
    // The next connection, kept open, or -1 after timeoutMs.
    int accept(int timeoutMs)
    {
        pollfd entry{listenFd, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0) {
            return -1;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            held.append(fd);
        }
        return fd;
    }
    void dropAll()
    {
        for (int fd : qAsConst(held)) {
            ::close(fd);
        }
        held.clear();
    }
    static bool sendAll(int fd, const QByteArray& bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

private:
    int listenFd = -1;
    int boundPort = 0;
    QList<int> held;
};

// The link thread's own end of a connection the host accepted: the socket of
// this process whose local port is the accepted socket's peer port.
int clientEndOf(int acceptedFd)
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(acceptedFd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
        return -1;
    }
    const QStringList fds =
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        sockaddr_in local{};
        socklen_t localSize = sizeof local;
        if (fd != acceptedFd &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
            local.sin_family == AF_INET && local.sin_port == peer.sin_port) {
            return fd;
        }
    }
    return -1;
}

// Bytes waiting unread in the receive queue of fd.
int unread(int fd)
{
    int count = -1;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

} // namespace

class tst_LinkFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void flappingHostsLeakNothing();
    void splitFrames_data();
    void splitFrames();
    void flood_data();
    void flood();
    void silentOpenConnectionIsGivenUp_data();
    void silentOpenConnectionIsGivenUp();

private:
    void startControl();
    void startGround();
    void startLink(bool controlLink);
    // Waits for the next heartbeat reply on fd, reading and dropping what came before it.
    bool waitForReply(int fd, int timeoutMs);

    RawHost control;
    RawHost ground;
    std::unique_ptr<ReportRelay> relay;
    std::unique_ptr<ControlClientThread> controlThread;
    std::unique_ptr<GroundClientThread> groundThread;
};

void tst_LinkFaults::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(control.listen() && ground.listen(), "the hosts need loopback ports");
    TestEnvironment::writeLoopbackSettings({9, control.port(), ground.port()});
}

void tst_LinkFaults::cleanup()
{
    controlThread.reset();
    groundThread.reset();
    control.dropAll();
    ground.dropAll();
    relay.reset();
}

void tst_LinkFaults::startControl()
{
    relay.reset(new ReportRelay);
    controlThread.reset(new ControlClientThread(Settings::current().controlAddress,
                                                Settings::current().controlPort));
    QVERIFY(relay->listenTo(controlThread.get()));
    controlThread->start();
}

void tst_LinkFaults::startGround()
{
    groundThread.reset(
        new GroundClientThread(Settings::current().groundAddress, Settings::current().groundPort));
    groundThread->start();
}

void tst_LinkFaults::startLink(bool controlLink)
{
    if (controlLink) {
        startControl();
    } else {
        startGround();
    }
}

bool tst_LinkFaults::waitForReply(int fd, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, int(timeoutMs - clock.elapsed())) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        got.append(buffer, int(n));
        if (got.contains(HeartbeatReply)) {
            return true;
        }
    }
    return false;
}

// Both hosts accept and close a hundred times in a row; then they hold the
// connection. One pair of link threads must be running, linked, and hold no
// socket or thread more than one connection each needs; once they are gone
// the process is back where it started.
void tst_LinkFaults::flappingHostsLeakNothing()
{
    const int fdsBefore = entriesOf("/proc/self/fd");
    const int tasksBefore = entriesOf("/proc/self/task");
    startControl();
    startGround();

    int flaps[2] = {0, 0};
    RawHost* hosts[2] = {&control, &ground};
    QElapsedTimer clock;
    clock.start();
    while ((flaps[0] < FlapCount || flaps[1] < FlapCount) && clock.elapsed() < 60000) {
        for (int i = 0; i < 2; ++i) {
            if (flaps[i] < FlapCount) {
                const int fd = hosts[i]->accept(ConnectWaitMs);
                QVERIFY2(fd >= 0, "a link thread stopped connecting to a flapping host");
                hosts[i]->dropAll();
                ++flaps[i];
            }
        }
    }
    QCOMPARE(flaps[0], FlapCount);
    QCOMPARE(flaps[1], FlapCount);

    // Now the hosts stay: each link thread connects once more and answers.
    const int controlFd = control.accept(ConnectWaitMs);
    const int groundFd = ground.accept(ConnectWaitMs);
    QVERIFY2(controlFd >= 0 && groundFd >= 0, "the link threads did not connect after the flaps");
    QVERIFY(RawHost::sendAll(controlFd, padded(ControlHeartbeat)));
    QVERIFY(RawHost::sendAll(groundFd, padded(GroundHeartbeat)));
    QVERIFY2(waitForReply(controlFd, FrameWaitMs), "the control thread did not answer");
    QVERIFY2(waitForReply(groundFd, FrameWaitMs), "the ground thread did not answer");
    QTRY_VERIFY_WITH_TIMEOUT(relay->events.contains("linked true"), FrameWaitMs);

    const int tasksLinked = entriesOf("/proc/self/task");
    const int fdsLinked = entriesOf("/proc/self/fd");
    QVERIFY2(tasksLinked == tasksBefore + 2,
             qPrintable(QStringLiteral("%1 threads before, %2 with one pair of link threads")
                            .arg(tasksBefore)
                            .arg(tasksLinked)));
    // Per thread its wake pipe (two), its connected socket, the end its host
    // holds, and the event-loop descriptor Qt gives a running thread.
    QVERIFY2(fdsLinked <= fdsBefore + 10,
             qPrintable(QStringLiteral("%1 descriptors before, %2 after %3 flaps")
                            .arg(fdsBefore)
                            .arg(fdsLinked)
                            .arg(FlapCount)));

    controlThread.reset();
    groundThread.reset();
    control.dropAll();
    ground.dropAll();
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf("/proc/self/task"), tasksBefore, FrameWaitMs);
    QCOMPARE(entriesOf("/proc/self/fd"), fdsBefore);
}

// A frame whose first bytes come in a receive of their own: the pieces must
// make one frame, not a version frame of zeros and an ignored rest.
void tst_LinkFaults::splitFrames_data()
{
    QTest::addColumn<bool>("controlLink");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("control heartbeat 1 + 5")
        << true << ControlHeartbeat << 1 << QStringList{"linked true"};
    QTest::newRow("control heartbeat 2 + 4")
        << true << ControlHeartbeat << 2 << QStringList{"linked true"};
    QTest::newRow("version 1 + 12") << true << VersionFrame << 1 << QStringList{VersionText};
    QTest::newRow("ground heartbeat 1 + 5") << false << GroundHeartbeat << 1 << QStringList{};
}

void tst_LinkFaults::splitFrames()
{
    QFETCH(bool, controlLink);
    QFETCH(QByteArray, frame);
    QFETCH(int, first);
    QFETCH(QStringList, events);

    RawHost& host = controlLink ? control : ground;
    startLink(controlLink);
    const int fd = host.accept(ConnectWaitMs);
    QVERIFY2(fd >= 0, "the link thread did not connect");
    const int one = 1;
    QVERIFY(::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0);
    int clientFd = -1;
    QTRY_VERIFY_WITH_TIMEOUT((clientFd = clientEndOf(fd)) >= 0, FrameWaitMs);

    // The first piece, then wait until the thread has taken it from its socket.
    QVERIFY(RawHost::sendAll(fd, frame.left(first)));
    QTRY_VERIFY_WITH_TIMEOUT(unread(clientFd) == 0, FrameWaitMs);
    QVERIFY(RawHost::sendAll(fd, frame.mid(first)));

    const bool heartbeat = frame.at(2) == char(LinkFrame::CommandHeartbeat);
    if (heartbeat) {
        QVERIFY2(waitForReply(fd, FrameWaitMs), "a split heartbeat must be answered");
    }
    if (controlLink) {
        QTRY_VERIFY_WITH_TIMEOUT(!relay->events.isEmpty(), FrameWaitMs);
        // Anything reported after the frame would be late; a padded frame
        // that follows shows the thread has looked at everything before it.
        QVERIFY(RawHost::sendAll(fd, padded(ControlHeartbeat)));
        QVERIFY(waitForReply(fd, FrameWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(relay->events, events + QStringList{"linked true"}, FrameWaitMs);
    }
}

// A host that sends frames as fast as it can, reading the replies or not.
// The thread must go on reading, stay linked, stop at once when asked, and
// answer the next frame once the host reads again.
void tst_LinkFaults::flood_data()
{
    QTest::addColumn<bool>("hostReads");
    QTest::newRow("replies read") << true;
    QTest::newRow("replies never read") << false;
}

void tst_LinkFaults::flood()
{
    QFETCH(bool, hostReads);

    startControl();
    const int fd = control.accept(ConnectWaitMs);
    QVERIFY2(fd >= 0, "the control thread did not connect");
    if (!hostReads) {
        const int small = 4096;
        QVERIFY(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) == 0);
    }
    QVERIFY(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0);

    // Each padded frame is one receive, so each asks for one reply.
    const QByteArray frame = padded(ControlHeartbeat);
    QByteArray flood = frame.repeated(FloodFrames);
    qint64 sent = 0;
    bool stuck = false;
    char sink[65536];
    while (sent < flood.size()) {
        pollfd entry{fd, short(POLLOUT | (hostReads ? POLLIN : 0)), 0};
        if (::poll(&entry, 1, FloodStuckMs) <= 0) {
            stuck = true;
            break;
        }
        if (entry.revents & POLLIN) {
            (void)::recv(fd, sink, sizeof sink, 0);
        }
        if (entry.revents & POLLOUT) {
            const ssize_t n =
                ::send(fd, flood.constData() + sent, size_t(flood.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
            }
        }
    }
    QVERIFY2(!stuck, "the link thread stopped reading during the flood");
    QTRY_VERIFY_WITH_TIMEOUT(relay->events.contains("linked true"), FrameWaitMs);
    int clientFd = -1;
    QTRY_VERIFY_WITH_TIMEOUT((clientFd = clientEndOf(fd)) >= 0, FrameWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(unread(clientFd) == 0, "the thread did not read the whole flood",
                              FrameWaitMs);

    // Still stoppable at once, wherever the flood left it.
    QElapsedTimer clock;
    clock.start();
    controlThread->stop();
    const bool ended = controlThread->wait(StopBoundMs * 4);
    const qint64 took = clock.elapsed();
    if (!ended) {
        control.dropAll(); // frees a thread stuck in send, so that the test can end
    }
    QVERIFY2(ended && took < StopBoundMs,
             qPrintable(QStringLiteral("stopping after a flood took %1 ms").arg(took)));
    controlThread.reset();
    control.dropAll();

    // And a new link to the same host works as before.
    startControl();
    const int again = control.accept(ConnectWaitMs);
    QVERIFY2(again >= 0, "no new connection after the flood");
    QVERIFY(RawHost::sendAll(again, padded(VersionFrame)));
    QTRY_VERIFY_WITH_TIMEOUT(relay->events.contains(VersionText), FrameWaitMs);
    QVERIFY(RawHost::sendAll(again, frame));
    QVERIFY2(waitForReply(again, FrameWaitMs), "no reply on the link after the flood");
}

// A connection that stays open and says nothing is given up on the real
// one-second ticks and made again, on both links.
void tst_LinkFaults::silentOpenConnectionIsGivenUp_data()
{
    QTest::addColumn<bool>("controlLink");
    QTest::newRow("control") << true;
    QTest::newRow("ground") << false;
}

void tst_LinkFaults::silentOpenConnectionIsGivenUp()
{
    QFETCH(bool, controlLink);
    RawHost& host = controlLink ? control : ground;
    startLink(controlLink);
    const int silent = host.accept(ConnectWaitMs);
    QVERIFY2(silent >= 0, "the link thread did not connect");
    // Six ticks, one receive bound and slack; the real timer, which needs
    // this thread's event loop running meanwhile.
    int again = -1;
    QVERIFY2(QTest::qWaitFor([&] { return (again = host.accept(0)) >= 0; }, 10000),
             "a silent connection was never given up");
    QVERIFY2(again >= 0, "a silent connection was never given up");
    char byte = 0;
    QVERIFY2(::recv(silent, &byte, 1, 0) == 0, "the silent connection was not closed");
    QVERIFY(RawHost::sendAll(again, padded(controlLink ? ControlHeartbeat : GroundHeartbeat)));
    QVERIFY2(waitForReply(again, FrameWaitMs), "the new connection does not answer");
}

QTEST_GUILESS_MAIN(tst_LinkFaults)
#include "tst_linkfaults.moc"
