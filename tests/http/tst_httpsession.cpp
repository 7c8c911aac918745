/*
 * Drives an HTTPSession through real kernel sockets and checks its return values, errno and the
 * bytes it leaves unread. The read and send tests hand the session one end of a socket pair by
 * setting socketFd directly, so no connect is involved; the connect tests use loopback ports whose
 * listeners do not accept on their own. A receive is made to fail by silence: the peer stays open,
 * sends nothing and lets the wait run into TestLimits. The rows of a data-driven test come from
 * the slot of the same name ending in _data. The cancel descriptor is per-thread state, so the
 * test that sets it puts it back to -1 before checking its results.
 */
#include "HTTPSession.h"
#include "HangingPort.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Short limits: a silent peer is how these tests make a receive fail.
static constexpr int TestConnectLimitMs = 300;
// A row whose peer stays silent takes about this long for the receive that fails, so a larger
// value slows the whole run.
static constexpr int TestIdleLimitMs = 300;
// Connect limit first, then idle limit. Both are 300 here, so a mix-up of the two would not show;
// the "idle alone" row of limits_data passes 0 and 300 to tell them apart.
static const HTTPSession::Limits TestLimits{TestConnectLimitMs, TestIdleLimitMs};

// What the peer does once it has written its bytes.
enum class PeerEnd
{
    // The session can still read what was written, and then sees the end of the stream as 0.
    Close,
    // The peer's descriptor stays open, so a read past the written bytes waits for the idle limit
    // and then fails.
    StaySilent
};
Q_DECLARE_METATYPE(PeerEnd)

// A session on one end of a connected stream socket pair; the test plays the
// other end.
struct SocketPair
{
    // Destroyed after the destructor body has closed the peer, and closes its own end then, as
    // destructorCloses checks.
    HTTPSession session{TestLimits};
    // Is -1 when no pair could be made and again after closePeer. The tests look at it to learn
    // whether the constructor succeeded.
    int peer = -1;

    SocketPair()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            // The session owns this end from here on, just as if connect had made it; nothing in
            // SocketPair may close it.
            session.socketFd = ends[0];
            peer = ends[1];
        }
    }
    ~SocketPair() { closePeer(); }
    void closePeer()
    {
        if (peer != -1) {
            ::close(peer);
            // Forgetting the number keeps the destructor from closing it a second time, when it
            // may already belong to another descriptor.
            peer = -1;
        }
    }
    bool write(const QByteArray& bytes)
    {
        // Nobody reads while this runs, so the bytes must fit the socket's buffer; the longest
        // input in this test is 5005 bytes. A short write counts as a failure, and an empty input
        // succeeds as 0 == 0. MSG_NOSIGNAL is needed because initTestCase leaves SIGPIPE at the
        // action that ends the process.
        return ::send(peer, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) ==
               ssize_t(bytes.size());
    }
};

// A listening socket on 127.0.0.1 that never accepts: the kernel completes the
// handshakes it has room for.
struct Listener
{
    int fd = -1;
    unsigned short port = 0; // network byte order

    // The backlog decides how many finished handshakes may wait unaccepted: 4 leaves room for
    // ordinary connects, while connectGivesUpAtLimit passes 0 to fill the queue quickly.
    explicit Listener(int backlog)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Port 0 in the zeroed address makes bind pick a free port, and getsockname writes that
        // choice back into address. The chain stops at the first failure, so port stays 0 unless
        // the socket is really listening.
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::listen(fd, backlog) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port = address.sin_port;
        }
    }
    ~Listener()
    {
        if (fd != -1) {
            ::close(fd);
        }
    }
};

static bool isOpen(int fd)
{
    // F_GETFD fails for a number that is not open and changes nothing otherwise. It answers for
    // the number, not for who opened it.
    return ::fcntl(fd, F_GETFD) != -1;
}

// Qt Test runs the slots in the order declared here, with initTestCase ahead of them. Each test
// makes its own sessions and sockets, so none depends on what another left behind.
class tst_HTTPSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void limits_data();
    void limits();
    void readLine_data();
    void readLine();
    void readLimit_data();
    void readLimit();
    void readTakesWhatIsThere();
    void sendToClosedPeerFailsWithoutSignal();
    void closeSessionTwiceClosesOnce();
    void destructorCloses();
    void connectRefusedKeepsSocket();
    void secondConnectFailsAndKeepsFirst();
    void connectGivesUpAtLimit();
    void noSocketFailsAtOnce();
    void cancelDescriptorEndsWaits_data();
    void cancelDescriptorEndsWaits();
};

void tst_HTTPSession::initTestCase()
{
    // A failure here keeps Qt Test from running any of the tests below.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    // The default action, so that a broken pipe would end this process.
    std::signal(SIGPIPE, SIG_DFL);
}

// A session keeps the limits it was made with; a limit of 0 or less is the
// default, and so is an exchange's own idle limit of 0 once it is over.
void tst_HTTPSession::limits_data()
{
    QTest::addColumn<int>("connectMs");
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<int>("connectLimit");
    QTest::addColumn<int>("idleLimit");

    const int connect = HTTPSession::DefaultConnectTimeoutMs;
    const int idle = HTTPSession::DefaultIdleTimeoutMs;
    QTest::newRow("given") << TestConnectLimitMs << TestIdleLimitMs << TestConnectLimitMs
                           << TestIdleLimitMs;
    QTest::newRow("zero") << 0 << 0 << connect << idle;
    // The idle value is the given one with its sign turned: a session that went by the magnitude
    // would report 300 instead of the default.
    QTest::newRow("negative") << -1 << -TestIdleLimitMs << connect << idle;
    QTest::newRow("idle alone") << 0 << TestIdleLimitMs << connect << TestIdleLimitMs;
}

void tst_HTTPSession::limits()
{
    QFETCH(int, connectMs);
    QFETCH(int, idleMs);
    QFETCH(int, connectLimit);
    QFETCH(int, idleLimit);

    HTTPSession session(HTTPSession::Limits{connectMs, idleMs});
    QCOMPARE(session.connectLimitMs(), connectLimit);
    QCOMPARE(session.idleLimitMs(), idleLimit);
    // An exchange's own limit, 2100 ms, takes the place of the session's idle limit. Setting 0
    // then brings back the limit the session was made with: 300 in the "given" row, the default in
    // the "zero" row.
    session.setIdleTimeout(TestIdleLimitMs * 7);
    QCOMPARE(session.idleLimitMs(), TestIdleLimitMs * 7);
    session.setIdleTimeout(0);
    QCOMPARE(session.idleLimitMs(), idleLimit);

    const HTTPSession usual;
    QCOMPARE(usual.connectLimitMs(), HTTPSession::DefaultConnectTimeoutMs);
    QCOMPARE(usual.idleLimitMs(), HTTPSession::DefaultIdleTimeoutMs);
}

void tst_HTTPSession::readLine_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<PeerEnd>("end");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("rest");

    // 5000 bytes and the line feed make 5001, the result expected when no limit cuts the line.
    const QByteArray longLine = QByteArray(5000, 'x') + '\n';

    // The 17 is 15 visible characters plus \r\n: the line end is kept in the line and counted.
    QTest::newRow("status line, limit 102400")
        << QByteArray("HTTP/1.1 200 OK\r\nServer: x\r\n") << PeerEnd::StaySilent << 102400
        << QList<int>{17} << QList<QByteArray>{"HTTP/1.1 200 OK\r\n"}
        << QByteArray("Server: x\r\n");
    // Of the 7 bytes the first call takes "abcd" and returns 4; the second goes on at "e", stops
    // after the line feed and returns 3. The limit bounds one call and loses no byte.
    QTest::newRow("limit 4 cuts, the rest comes next")
        << QByteArray("abcdef\n") << PeerEnd::Close << 4 << QList<int>{4, 3}
        << QList<QByteArray>{"abcd", "ef\n"} << QByteArray();
    QTest::newRow("limit 0 means none")
        << longLine + "tail" << PeerEnd::Close << 0 << QList<int>{5001}
        << QList<QByteArray>{longLine} << QByteArray("tail");
    QTest::newRow("negative limit means none")
        << longLine << PeerEnd::Close << -1 << QList<int>{5001} << QList<QByteArray>{longLine}
        << QByteArray();
    // The line feed alone ends a line, and a carriage return before it is kept as data. The third
    // call finds the closed stream and returns 0 with an empty line.
    QTest::newRow("bare line feed ends a line")
        << QByteArray("ab\ncd\r\n") << PeerEnd::Close << 100 << QList<int>{3, 4, 0}
        << QList<QByteArray>{"ab\n", "cd\r\n", ""} << QByteArray();
    QTest::newRow("end of stream at once")
        << QByteArray() << PeerEnd::Close << 102400 << QList<int>{0} << QList<QByteArray>{""}
        << QByteArray();
    // An unfinished last line is handed over first with its length; the end of the stream shows as
    // 0 on the next call.
    QTest::newRow("three bytes, then end of stream")
        << QByteArray("abc") << PeerEnd::Close << 102400 << QList<int>{3, 0}
        << QList<QByteArray>{"abc", ""} << QByteArray();
    QTest::newRow("error before any byte")
        << QByteArray() << PeerEnd::StaySilent << 102400 << QList<int>{-1} << QList<QByteArray>{""}
        << QByteArray();
    // Bytes already received outweigh the error: the caller gets 2 and the text. With nothing
    // received, as in the row above, the same silence gives -1.
    QTest::newRow("error after two bytes")
        << QByteArray("ab") << PeerEnd::StaySilent << 102400 << QList<int>{2}
        << QList<QByteArray>{"ab"} << QByteArray();
}

void tst_HTTPSession::readLine()
{
    QFETCH(QByteArray, input);
    QFETCH(PeerEnd, end);
    QFETCH(int, maxLength);
    QFETCH(QList<int>, results);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, rest);

    SocketPair pair;
    QVERIFY2(pair.peer != -1, "socketpair failed");
    // Everything is in the socket before the session reads, and closing the peer does not discard
    // it, so no row depends on timing.
    QVERIFY(pair.write(input));
    if (end == PeerEnd::Close) {
        pair.closePeer();
    }
    for (int i = 0; i < results.size(); ++i) {
        std::string line = "left over"; // must be emptied, not appended to
        const int result = pair.session.readLine(line, maxLength);
        QVERIFY2(result == results.at(i),
                 qPrintable(QStringLiteral("call %1 returned %2").arg(i).arg(result)));
        QCOMPARE(QByteArray::fromStdString(line), lines.at(i));
    }
    // Nothing behind the last line was taken from the socket.
    std::string after;
    // Asks for exactly the bytes the row expects to be left. A readLine that had read ahead into
    // its own buffer would come up short here; with an empty rest the length is 0 and nothing is
    // received.
    QCOMPARE(pair.session.readLimit(after, rest.size()), rest.size());
    QCOMPARE(QByteArray::fromStdString(after), rest);
}

void tst_HTTPSession::readLimit_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<PeerEnd>("end");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("rest");

    QByteArray bytes(5000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        // Multiplying by 7 runs through all 256 byte values before repeating, and i / 256 shifts
        // each further block by one. Index 0 gives 0 and index 256 gives 1793, which is 1 as a
        // byte, so a lost or repeated block of 256 bytes is noticed.
        bytes[i] = char(i * 7 + i / 256);
    }
    QTest::newRow("length 0 receives nothing")
        << QByteArray("abc") << PeerEnd::StaySilent << 0 << 0 << QByteArray("abc");
    // Treated like 0, not as an error: the three bytes stay in the socket for the next read.
    QTest::newRow("negative length receives nothing")
        << QByteArray("abc") << PeerEnd::StaySilent << -5 << 0 << QByteArray("abc");
    // The peer is still open, so readLimit must stop at the count itself and not wait for the end
    // of the stream.
    QTest::newRow("3000 of 3000") << bytes.left(3000) << PeerEnd::StaySilent << 3000 << 3000
                                  << QByteArray();
    QTest::newRow("3000 of 5000 leaves the rest")
        << bytes << PeerEnd::StaySilent << 3000 << 3000 << bytes.mid(3000);
    QTest::newRow("peer closes after 100")
        << bytes.left(100) << PeerEnd::Close << 3000 << 100 << QByteArray();
    // Unlike readLine, readLimit does not tell an error from the end of the stream: both give the
    // count so far, 100 here and 0 in the next row.
    QTest::newRow("error after 100")
        << bytes.left(100) << PeerEnd::StaySilent << 3000 << 100 << QByteArray();
    QTest::newRow("error before any byte")
        << QByteArray() << PeerEnd::StaySilent << 3000 << 0 << QByteArray();
}

void tst_HTTPSession::readLimit()
{
    QFETCH(QByteArray, input);
    QFETCH(PeerEnd, end);
    QFETCH(int, length);
    QFETCH(int, result);
    QFETCH(QByteArray, rest);

    SocketPair pair;
    QVERIFY2(pair.peer != -1, "socketpair failed");
    QVERIFY(pair.write(input));
    if (end == PeerEnd::Close) {
        pair.closePeer();
    }
    std::string data = "left over";
    QCOMPARE(pair.session.readLimit(data, length), result);
    // The old content must be gone even when nothing is received: with a result of 0 the expected
    // string is empty.
    QCOMPARE(QByteArray::fromStdString(data), input.left(result));

    std::string after;
    QCOMPARE(pair.session.readLimit(after, rest.size()), rest.size());
    QCOMPARE(QByteArray::fromStdString(after), rest);
}

void tst_HTTPSession::readTakesWhatIsThere()
{
    SocketPair pair;
    QVERIFY(pair.write("abc"));
    char buffer[16] = {};
    // One receive: what is waiting, without waiting for the rest of the buffer.
    QCOMPARE(pair.session.read(buffer, sizeof buffer), 3);
    QCOMPARE(QByteArray(buffer, 3), QByteArray("abc"));
    pair.closePeer();
    // The three bytes were taken above, so a closed peer now reads as 0, the end of the stream,
    // and not as an error.
    QCOMPARE(pair.session.read(buffer, sizeof buffer), 0);
}

void tst_HTTPSession::sendToClosedPeerFailsWithoutSignal()
{
    SocketPair pair;
    pair.closePeer();
    // Cleared so that a stale value cannot pass for the EPIPE expected below.
    errno = 0;
    // With SIGPIPE at its default action this process would end here.
    const int result = pair.session.send("x", 1);
    QVERIFY2(result < 0, "a send to a closed peer must fail");
    QCOMPARE(errno, EPIPE);
}

void tst_HTTPSession::closeSessionTwiceClosesOnce()
{
    HTTPSession session(TestLimits);
    session.closeSession(); // no socket: nothing to do
    QCOMPARE(session.socketFd, -1);

    QVERIFY(session.initSocket());
    const int first = session.socketFd;
    QVERIFY(first >= 0);
    QVERIFY2(session.initSocket(), "a second initSocket keeps the socket");
    // A new descriptor here would leave the first one open with nobody left to close it.
    QCOMPARE(session.socketFd, first);

    session.closeSession();
    QCOMPARE(session.socketFd, -1);
    QVERIFY(!isOpen(first));

    // The descriptor number is free again and may be reused by anyone; a second
    // close must not take it from its new owner.
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The kernel hands out the lowest free number, so other normally gets the very number that
    // first had.
    QVERIFY(other >= 0);
    session.closeSession();
    QVERIFY2(isOpen(other), "closeSession closed a descriptor it no longer owns");
    ::close(other);
}

void tst_HTTPSession::destructorCloses()
{
    // Lives outside the inner block, whose end destroys the session while this end stays open.
    int peer = -1;
    {
        int ends[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        HTTPSession session(TestLimits);
        session.socketFd = ends[0];
        peer = ends[1];
    }
    // The pair has no receive timeout: a session that kept its end open would make the recv below
    // hang.
    char byte = 0;
    QCOMPARE(::recv(peer, &byte, 1, 0), ssize_t(0)); // end of stream: the session closed its end
    ::close(peer);
}

void tst_HTTPSession::connectRefusedKeepsSocket()
{
    // A port that was free a moment ago and has no listener.
    unsigned short port = 0;
    {
        // The block's end closes the probe and frees the port, while its number is kept in network
        // byte order for connect.
        Listener probe(1);
        QVERIFY(probe.port != 0);
        port = probe.port;
    }
    HTTPSession session(TestLimits);
    // No initSocket comes first: connect makes the socket itself. Address and port are both passed
    // in network byte order.
    QVERIFY2(!session.connect(htonl(INADDR_LOOPBACK), port), "no listener: connect must fail");
    QVERIFY2(session.socketFd != -1, "the socket stays in the session after a failed connect");

    // Once closed, the session makes a new socket and connects.
    session.closeSession();
    Listener listener(4);
    QVERIFY(session.connect(htonl(INADDR_LOOPBACK), listener.port));
}

void tst_HTTPSession::secondConnectFailsAndKeepsFirst()
{
    Listener listener(4);
    QVERIFY(listener.port != 0);
    HTTPSession session(TestLimits);
    QVERIFY(session.connect(htonl(INADDR_LOOPBACK), listener.port));
    const int fd = session.socketFd;
    QVERIFY2(!session.connect(htonl(INADDR_LOOPBACK), listener.port),
             "a connected session must refuse a second connect");
    QCOMPARE(session.socketFd, fd);

    // The handshake was finished by the kernel, so the first connection has been waiting in the
    // queue, and this takes its far end.
    const int accepted = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(accepted >= 0);
    QCOMPARE(::send(accepted, "ok", 2, MSG_NOSIGNAL), ssize_t(2));
    char buffer[4] = {};
    QCOMPARE(session.read(buffer, sizeof buffer), 2); // the first connection still carries data
    QCOMPARE(QByteArray(buffer, 2), QByteArray("ok"));
    // And it is still in blocking mode after the bounded connect.
    QVERIFY((::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0);
    ::close(accepted);
}

void tst_HTTPSession::connectGivesUpAtLimit()
{
    // With backlog 0 and nobody accepting, the queue fills after the first
    // connection and further handshakes go unanswered.
    Listener listener(0);
    QVERIFY(listener.port != 0);
    // Keeps the earlier connections open while later attempts meet the filling queue.
    std::vector<std::unique_ptr<HTTPSession>> sessions;
    int timedOut = -1;
    // How many handshakes fit is up to the kernel, so the loop stops at the first timeout and
    // gives up after eight attempts.
    for (int i = 0; i < 8 && timedOut < 0; ++i) {
        sessions.push_back(std::make_unique<HTTPSession>(TestLimits));
        errno = 0;
        if (!sessions.back()->connect(htonl(INADDR_LOOPBACK), listener.port)) {
            QVERIFY2(errno == ETIMEDOUT,
                     qPrintable(QStringLiteral("connect %1 failed with errno %2, not the limit")
                                    .arg(i)
                                    .arg(errno)));
            timedOut = i;
        }
    }
    // Index 0 does not count: the first connect has to succeed, so that a later timeout comes from
    // the full queue and not from a port that never answered.
    QVERIFY2(timedOut > 0, "a connect to a full queue should have hit the connect limit");
}

void tst_HTTPSession::noSocketFailsAtOnce()
{
    HTTPSession session(TestLimits);
    char buffer[4];
    QVERIFY(session.send("x", 1) < 0);
    QVERIFY(session.read(buffer, sizeof buffer) < 0);
    std::string line;
    QCOMPARE(session.readLine(line, 10), -1);
    // readLimit has no error result: without a socket it returns its count so far, 0, where
    // readLine returns -1.
    QCOMPARE(session.readLimit(line, 10), 0);
}

void tst_HTTPSession::cancelDescriptorEndsWaits_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("sameThread");
    QTest::addColumn<int>("error");

    QTest::newRow("read") << "read" << true << int(ECANCELED);
    QTest::newRow("readLine") << "readLine" << true << int(ECANCELED);
    // One byte would fit into the socket at once, yet the send must fail: a signalled cancel
    // descriptor outweighs a socket that is ready.
    QTest::newRow("send") << "send" << true << int(ECANCELED);
    QTest::newRow("connect") << "connect" << true << int(ECANCELED);
    // The descriptor belongs to the thread that set it.
    QTest::newRow("read, set on another thread") << "read" << false << int(ETIMEDOUT);
}

void tst_HTTPSession::cancelDescriptorEndsWaits()
{
    QFETCH(QString, operation);
    QFETCH(bool, sameThread);
    QFETCH(int, error);

    // A silent peer, and a port where a connection attempt hangs: without
    // the descriptor every wait runs to its limit.
    SocketPair pair;
    QVERIFY(pair.peer != -1);
    HangingPort hanging;
    QVERIFY2(hanging.open(), "no loopback port where connection attempts hang");

    int cancel[2];
    QVERIFY(::pipe(cancel) == 0);
    // The byte makes the read end readable before the operation starts, so no second thread has to
    // time the cancel.
    QCOMPARE(::write(cancel[1], "x", 1), ssize_t(1));
    if (sameThread) {
        HTTPSession::setThreadCancelDescriptor(cancel[0]);
    } else {
        // The join makes sure the descriptor was set before the read starts. The timeout expected
        // then shows that it does not reach this thread, not that it came too late.
        std::thread([&] { HTTPSession::setThreadCancelDescriptor(cancel[0]); }).join();
    }
    errno = 0;
    bool failed = false;
    if (operation == "read") {
        char buffer[4];
        failed = pair.session.read(buffer, sizeof buffer) < 0;
    } else if (operation == "readLine") {
        std::string line;
        failed = pair.session.readLine(line, 10) < 0;
    } else if (operation == "send") {
        failed = pair.session.send("x", 1) < 0;
    } else {
        // The pair's session already has a connected socket and would refuse, so connect gets a
        // session of its own.
        HTTPSession session(TestLimits);
        failed = !session.connect(htonl(INADDR_LOOPBACK), htons(quint16(hanging.port())));
    }
    // Saved at once, because the calls that follow may change errno. The descriptor is then taken
    // back before the pipe closes and before a failed check can return, or later waits on this
    // thread would still use it.
    const int seen = errno;
    HTTPSession::setThreadCancelDescriptor(-1);
    ::close(cancel[0]);
    ::close(cancel[1]);

    QVERIFY2(failed, "the operation should have failed");
    QVERIFY2(seen == error,
             qPrintable(QStringLiteral("errno %1, expected %2").arg(seen).arg(error)));
}

QTEST_GUILESS_MAIN(tst_HTTPSession)
#include "tst_httpsession.moc"
