/*
 * Runs the waiting calls of SocketIo over real loopback sockets and checks the IoResult, errno and
 * elapsed time they give. The time-out and wake tests share one table of steps: runStep turns a
 * Step into a call that its peer keeps from finishing, so just the limit or the wake can end it.
 * The other tests build a TcpPair or a bare socket, let the peer close, reset, refuse, read or
 * stay silent, and look at the outcome. Helper threads are joined before the checks, since a
 * failed check returns from the test function at once.
 */
#include "HangingPort.h"
#include "SocketIo.h"
#include "TestEnvironment.h"
#include "WakeSignal.h"

#include <QtTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

// Lets a data table carry IoResult values through addColumn and QFETCH, as peerEnds_data does in
// its "receive" column.
Q_DECLARE_METATYPE(IoResult)

namespace {

// Short enough to keep the test quick, long enough that a wait that ends
// early is told apart from one that runs out.
constexpr int LimitMs = 300;
// A wake raised this long into a wait must end it long before the limit.
constexpr int WakeAfterMs = 50;
// Also the limit for calls that should succeed, so that a hang becomes a failure instead of
// blocking the run.
constexpr int WakeLimitMs = 10000;
// Scheduling slack for "ended within" checks on a loaded machine.
constexpr int SlackMs = 2000;
// 4194304 bytes, 64 times the reader's 65536-byte buffer, so the transfer takes many receives.
constexpr int PayloadBytes = 4 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start)
{
    // The cast drops fractions: 299.9 ms counts as 299, so a wait that ends just short of its
    // limit still fails the lower bound.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void closeFd(int& fd)
{
    // Resetting to -1 makes a second call harmless. Tests close far early, and the destructor must
    // not then close a number that may belong to a newer descriptor.
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A connected pair of loopback TCP sockets: the code under test uses `near`,
// the test plays the peer on `far`.
struct TcpPair
{
    int near = -1;
    int far = -1;

    TcpPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so bind lets the kernel pick a free one; getsockname then writes it
        // back into address for the connect below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            near = SocketIo::openStream();
            // One thread can play both sides because the kernel completes the handshake into the
            // listen queue before accept is called. Accepting after Ready therefore finds a
            // connection waiting. If a step fails, a descriptor stays at -1 and ok() returns
            // false.
            if (SocketIo::connectWithin(near, address, -1, WakeLimitMs) == IoResult::Ready) {
                far = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            }
        }
        if (listener >= 0) {
            ::close(listener);
        }
    }
    ~TcpPair()
    {
        closeFd(near);
        closeFd(far);
    }
    bool ok() const { return near >= 0 && far >= 0; }
    // Closes the peer with a reset instead of an orderly end.
    void resetFar()
    {
        // Lingering switched on with a time of zero makes close drop the connection with a reset.
        linger hard{1, 0};
        ::setsockopt(far, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        closeFd(far);
    }
};

sockaddr_in loopback(int port)
{
    sockaddr_in peer{};
    SocketIo::peerAddress("127.0.0.1", port, peer);
    return peer;
}

// A loopback port where nothing listens: bound, then closed.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 again asks the kernel for a free port. It is returned in host byte order, which is
    // what loopback() takes.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Fills the send buffer of pair.near until a send would block.
void fillSendBuffer(TcpPair& pair)
{
    const std::vector<char> block(64 * 1024, 'x');
    std::size_t sent = 0;
    // The zero limit makes a full buffer end the loop at once instead of waiting. Nobody reads
    // from far, so its receive buffer fills first and then the send buffer of near.
    while (SocketIo::sendSome(pair.near, block.data(), block.size(), sent, -1, 0) ==
           IoResult::Ready) {
    }
}

// Does nothing, but having a handler matters: the default action of SIGUSR1 would end the process.
void noteSignal(int) {}

} // namespace

// The steps that wait, each against a peer that never lets it finish.
enum class Step
{
    Connect,
    Receive,
    Send,
    Pause
};
Q_DECLARE_METATYPE(Step)

class tst_SocketIo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waitsEndAtLimit_data();
    void waitsEndAtLimit();
    void wakeEndsWaits_data();
    void wakeEndsWaits();
    void wakeBeforeWaitIsKept();
    void peerEnds_data();
    void peerEnds();
    void connectRefused();
    void peerAddressRefusesNonAddresses_data();
    void peerAddressRefusesNonAddresses();
    void sendAllMovesEveryByte();
    void interruptedWaitKeepsItsDeadline();

private:
    // Runs step against a peer that keeps it waiting, with the given limit and
    // wake descriptor.
    IoResult runStep(Step step, int wakeFd, int limitMs);

    // Opened once in initTestCase and kept for the whole run; Step::Connect is its one user.
    HangingPort hanging;
};

void tst_SocketIo::initTestCase()
{
    // A failed check in initTestCase makes QtTest skip the test functions, so none runs without
    // isolation or without the hanging port.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    // The default action, so that a send that raised SIGPIPE would end the test.
    std::signal(SIGPIPE, SIG_DFL);
    QVERIFY2(hanging.open(), "a loopback port where connections hang is needed");
}

// Callers read errno after this returns, so it has to come through the closing of the sockets
// unchanged. A new clean-up step that sets errno would break their checks.
IoResult tst_SocketIo::runStep(Step step, int wakeFd, int limitMs)
{
    switch (step) {
    case Step::Connect: {
        const int fd = SocketIo::openStream();
        const IoResult result =
            SocketIo::connectWithin(fd, loopback(hanging.port()), wakeFd, limitMs);
        ::close(fd);
        return result;
    }
    case Step::Receive: {
        // The pair lives until the return, so far stays open and silent: neither data nor an end
        // of stream can finish the receive.
        TcpPair pair;
        char byte = 0;
        std::size_t received = 0;
        return SocketIo::receiveSome(pair.near, &byte, 1, received, wakeFd, limitMs);
    }
    case Step::Send: {
        TcpPair pair;
        // Without this the single byte would fit into the send buffer and sendAll would succeed at
        // once. The filling falls within the caller's measured time.
        fillSendBuffer(pair);
        const char byte = 'x';
        return SocketIo::sendAll(pair.near, &byte, 1, wakeFd, limitMs);
    }
    case Step::Pause:
        return SocketIo::pause(wakeFd, limitMs);
    }
    // Each case above returns, so just a value outside the enum gets here. Failed matches neither
    // TimedOut nor Woken, the results the tests expect of this function.
    return IoResult::Failed;
}

void tst_SocketIo::waitsEndAtLimit_data()
{
    QTest::addColumn<Step>("step");
    QTest::newRow("connect to a host that does not answer") << Step::Connect;
    QTest::newRow("receive from a silent peer") << Step::Receive;
    QTest::newRow("send to a peer that does not read") << Step::Send;
    QTest::newRow("pause") << Step::Pause;
}

void tst_SocketIo::waitsEndAtLimit()
{
    QFETCH(Step, step);
    // Never raised here: the wait is given a real wake descriptor and must still run to its limit.
    WakeSignal wake;
    const auto start = Clock::now();
    const IoResult result = runStep(step, wake.fd(), LimitMs);
    const long long took = msSince(start);
    QCOMPARE(result, IoResult::TimedOut);
    // For a pause that runs its full time the result alone is checked, not errno.
    if (step != Step::Pause) {
        QCOMPARE(errno, ETIMEDOUT);
    }
    // With the limit at 300 and the slack at 2000, 299 ms fails here and 2300 ms fails the next
    // check.
    QVERIFY2(took >= LimitMs, qPrintable(QStringLiteral("ended early, after %1 ms").arg(took)));
    QVERIFY2(took < LimitMs + SlackMs,
             qPrintable(QStringLiteral("overran its limit: %1 ms").arg(took)));
}

void tst_SocketIo::wakeEndsWaits_data()
{
    waitsEndAtLimit_data();
}

void tst_SocketIo::wakeEndsWaits()
{
    QFETCH(Step, step);
    WakeSignal wake;
    // If the wait starts later than the raise, it still ends, because a raised wake stays raised.
    // The thread uses wake by reference and must be joined before wake goes out of scope.
    std::thread waker([&wake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(WakeAfterMs));
        wake.raise();
    });
    const auto start = Clock::now();
    const IoResult result = runStep(step, wake.fd(), WakeLimitMs);
    // Copied first, since reading the clock or joining the thread could change errno.
    const int error = errno;
    const long long took = msSince(start);
    // Must come before the checks: a failing QCOMPARE returns, and destroying a thread that is
    // still joinable terminates the process.
    waker.join();
    QCOMPARE(result, IoResult::Woken);
    QCOMPARE(error, ECANCELED);
    QVERIFY2(took < SlackMs, qPrintable(QStringLiteral("woken only after %1 ms").arg(took)));
}

void tst_SocketIo::wakeBeforeWaitIsKept()
{
    WakeSignal wake;
    wake.raise();
    wake.raise(); // raising again changes nothing
    QCOMPARE(SocketIo::pause(wake.fd(), WakeLimitMs), IoResult::Woken);
    // Still raised: every later wait ends at once too.
    QCOMPARE(runStep(Step::Receive, wake.fd(), WakeLimitMs), IoResult::Woken);
}

void tst_SocketIo::peerEnds_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<IoResult>("receive");
    // Zero means that errno is not checked for that row.
    QTest::addColumn<int>("receiveErrno");
    QTest::newRow("orderly close") << false << IoResult::End << 0;
    QTest::newRow("reset") << true << IoResult::Failed << int(ECONNRESET);
}

void tst_SocketIo::peerEnds()
{
    QFETCH(bool, reset);
    QFETCH(IoResult, receive);
    QFETCH(int, receiveErrno);
    TcpPair pair;
    QVERIFY2(pair.ok(), "a connected loopback pair is needed");
    const char bytes[] = "ab";
    if (reset) {
        pair.resetFar();
    } else {
        // The array also holds a terminating zero, so the count is given as 2. MSG_NOSIGNAL is
        // needed because SIGPIPE has its default action here.
        QCOMPARE(::send(pair.far, bytes, 2, MSG_NOSIGNAL), ssize_t(2));
        closeFd(pair.far);
    }

    char buffer[8];
    std::size_t received = 0;
    if (!reset) {
        // Bytes sent before an orderly close are still delivered.
        QCOMPARE(SocketIo::receiveSome(pair.near, buffer, sizeof buffer, received, -1, LimitMs),
                 IoResult::Ready);
        QCOMPARE(received, std::size_t(2));
    }
    // Cleared so that a value left by an earlier call cannot pass for the expected one.
    errno = 0;
    QCOMPARE(SocketIo::receiveSome(pair.near, buffer, sizeof buffer, received, -1, LimitMs),
             receive);
    if (receiveErrno != 0) {
        QCOMPARE(errno, receiveErrno);
    }
    // In the orderly row received still holds 2 from the first call, so this shows that an end of
    // stream sets it back to zero.
    QCOMPARE(received, std::size_t(0));

    // Sending to the gone peer fails, sooner or later, and never raises
    // SIGPIPE (whose default action would end this process).
    const std::vector<char> block(64 * 1024, 'x');
    IoResult sent = IoResult::Ready;
    // The first send after an orderly close can succeed, because the kernel just queues the bytes;
    // the peer's reset in answer makes a later one fail. The loop allows 64 blocks of 64 KiB, 4
    // MiB in all.
    for (int i = 0; i < 64 && sent == IoResult::Ready; ++i) {
        sent = SocketIo::sendAll(pair.near, block.data(), block.size(), -1, LimitMs);
    }
    QCOMPARE(sent, IoResult::Failed);
    // ECONNRESET comes when the send is the first to report the reset, EPIPE when the connection
    // is already known to be gone.
    QVERIFY2(errno == EPIPE || errno == ECONNRESET,
             qPrintable(QStringLiteral("errno %1").arg(errno)));
}

void tst_SocketIo::connectRefused()
{
    const int fd = SocketIo::openStream();
    QVERIFY(fd >= 0);
    const auto start = Clock::now();
    QCOMPARE(SocketIo::connectWithin(fd, loopback(closedPort()), -1, WakeLimitMs),
             IoResult::Failed);
    QCOMPARE(errno, ECONNREFUSED);
    QVERIFY2(msSince(start) < SlackMs, "a refusal must not wait for the limit");
    ::close(fd);
}

void tst_SocketIo::peerAddressRefusesNonAddresses_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("valid");
    QTest::newRow("dotted") << QByteArray("127.0.0.1") << true;
    QTest::newRow("name") << QByteArray("localhost") << false;
    QTest::newRow("short form") << QByteArray("127.1") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void tst_SocketIo::peerAddressRefusesNonAddresses()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, valid);
    sockaddr_in peer{};
    QCOMPARE(SocketIo::peerAddress(host.constData(), 80, peer), valid);
    // Checked for refused hosts too: the port is filled in whether or not the address is valid.
    QCOMPARE(ntohs(peer.sin_port), 80);
}

void tst_SocketIo::sendAllMovesEveryByte()
{
    TcpPair pair;
    QVERIFY2(pair.ok(), "a connected loopback pair is needed");
    std::vector<char> payload(PayloadBytes);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // Gives 0, 131, 11 and so on, repeating every 251 bytes. That period does not divide
        // power-of-two block sizes, so a lost or swapped block shows up as a mismatch.
        payload[i] = char(i * 131 % 251);
    }
    std::vector<char> got;
    // Reads while sendAll is still sending, since the payload may exceed what the socket buffers
    // hold. The loop stops at the first result other than Ready, normally the end of stream.
    std::thread reader([&] {
        char buffer[65536];
        std::size_t received = 0;
        while (SocketIo::receiveSome(pair.far, buffer, sizeof buffer, received, -1, WakeLimitMs) ==
               IoResult::Ready) {
            got.insert(got.end(), buffer, buffer + received);
        }
    });
    const IoResult result =
        SocketIo::sendAll(pair.near, payload.data(), payload.size(), -1, WakeLimitMs);
    ::shutdown(pair.near, SHUT_WR);
    // The shutdown above gives the reader its end of stream; otherwise it would wait out its 10000
    // ms limit. After the join, got can be read from this thread.
    reader.join();
    QCOMPARE(result, IoResult::Ready);
    QVERIFY2(got == payload, "the bytes received differ from the bytes sent");
}

void tst_SocketIo::interruptedWaitKeepsItsDeadline()
{
    // A handler without SA_RESTART, so that the signal interrupts poll.
    struct sigaction action
    {
    };
    action.sa_handler = noteSignal;
    struct sigaction previous
    {
    };
    QCOMPARE(::sigaction(SIGUSR1, &action, &previous), 0);
    // The signal must reach the waiting thread itself; one sent to the whole process could be
    // delivered to another thread.
    const pthread_t self = ::pthread_self();
    std::thread interrupter([self] {
        // Signals fall at roughly 50, 100, 150, 200 and 250 ms, well inside the 600 ms wait.
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(WakeAfterMs));
            ::pthread_kill(self, SIGUSR1);
        }
    });
    TcpPair pair;
    char byte = 0;
    std::size_t received = 0;
    const auto start = Clock::now();
    const IoResult result = SocketIo::receiveSome(pair.near, &byte, 1, received, -1, 2 * LimitMs);
    const long long took = msSince(start);
    // Joined before the old action is restored, because a late SIGUSR1 would then meet that action
    // and could end the process.
    interrupter.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    QCOMPARE(result, IoResult::TimedOut);
    QVERIFY2(took >= 2 * LimitMs,
             qPrintable(QStringLiteral("a signal ended the wait after %1 ms").arg(took)));
    QVERIFY2(took < 2 * LimitMs + SlackMs,
             qPrintable(QStringLiteral("signals extended the wait to %1 ms").arg(took)));
}

QTEST_GUILESS_MAIN(tst_SocketIo)
#include "tst_socketio.moc"
