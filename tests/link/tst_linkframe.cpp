/*
 * Drives the link's byte format twice over: the decoding, recognition and building functions on
 * plain buffers, then the same frames through real sockets by way of both client threads. Most
 * tests come in pairs, where a _data function fills a table and the function of the same name runs
 * once for each row. The thread objects are made only to call their methods directly, so
 * everything happens in order on the test's own thread. Sockets are local and read without
 * waiting, so a frame that was not sent fails the test instead of hanging it.
 */
#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkFrame.h"
#include "LinkTestHost.h"
#include "TestEnvironment.h"

#include <QtTest>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Lets a Kind be stored in a QVariant, which a test table needs for its columns. It has to stand
// at global scope, before the first use as a column type.
Q_DECLARE_METATYPE(LinkFrame::Kind)

namespace {
// Threads that are never started still name a peer: nothing listens there.
const QString UnstartedAddress = QStringLiteral("127.0.0.1");
constexpr int UnstartedPort = 9;

// The receive buffer as a link thread holds it: zero-filled, then the bytes.
QByteArray receiveBuffer(const char* hex)
{
    QByteArray buffer = hexBytes(hex);
    // The padding stands for the bytes that never came: 13 bytes of hex are followed by
    // ReceiveBufferSize - 13 zeros. The size is made an int first so that the subtraction is
    // signed.
    buffer.append(QByteArray(int(LinkFrame::ReceiveBufferSize) - buffer.size(), '\0'));
    return buffer;
}

// The pointer borrows the array's storage: it holds only while the array lives and is not changed,
// so callers keep the array in a local variable.
const unsigned char* bytesOf(const QByteArray& buffer)
{
    return reinterpret_cast<const unsigned char*>(buffer.constData());
}

// Closes both ends of a socket pair on scope exit.
struct SocketPair
{
    // -1 marks an end that is not open. When socketpair fails the array keeps these values, so a
    // test sees the failure by checking fd[0] and the destructor closes nothing.
    int fd[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
    ~SocketPair()
    {
        for (int end : fd) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }
    void closePeer()
    {
        ::close(fd[1]);
        // Without this the destructor would close the same number again, and by then it might
        // belong to another descriptor.
        fd[1] = -1;
    }
};

} // namespace

class tst_LinkFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodeVersion_data();
    void decodeVersion();
    void recognition_data();
    void recognition();
    void encoding_data();
    void encoding();
    void sendStringToAGonePeer_data();
    void sendStringToAGonePeer();
    void gethostIP_data();
    void gethostIP();
    void shortReceives_data();
    void shortReceives();
};

void tst_LinkFrame::initTestCase()
{
    // The thread objects made below read the settings; they never start.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();
}

// The rows fix the layout: byte 4 is the hardware type, then come four two-byte numbers, high byte
// first, at 5, 7, 9 and 11. In the example frame 01 2C is 1 * 256 + 44 = 300.
void tst_LinkFrame::decodeVersion_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("hardType");
    QTest::addColumn<int>("hardVer");
    QTest::addColumn<int>("softVer");
    QTest::addColumn<int>("protocolVer");
    QTest::addColumn<int>("bootVer");

    QTest::newRow("example frame")
        << receiveBuffer("AA 00 00 09 02 01 2C 00 64 00 C8 01 F4") << 2 << 300 << 100 << 200 << 500;
    // Only the high byte carries the sign: FF 38 is -1 * 256 + 56 = -200.
    QTest::newRow("high byte FF is negative")
        << receiveBuffer("AA 00 00 09 02 FF 38 FF 38 FF 38 FF 38") << 2 << -200 << -200 << -200
        << -200;
    // A low byte taken as signed would turn 00 80 into -128 instead of 128, and 00 FF into -1
    // instead of 255.
    QTest::newRow("low byte 0x80 and up is unsigned")
        << receiveBuffer("AA 00 00 09 00 01 F4 00 C8 00 80 00 FF") << 0 << 500 << 200 << 128 << 255;
    QTest::newRow("negative hardware type")
        << receiveBuffer("AA 00 00 09 FE 00 00 00 00 00 00 00 00") << -2 << 0 << 0 << 0 << 0;
    QTest::newRow("extremes") << receiveBuffer("AA 00 00 09 80 7F FF 80 00 FF FF 00 00") << -128
                              << 32767 << -32768 << -1 << 0;
    // Nine bytes end with the software version. The two numbers after it come from the zero
    // padding, so a cut frame gives 0 there and not something left from an earlier receive.
    QTest::newRow("cut after byte 8 reads zeros")
        << receiveBuffer("AA 00 00 09 02 01 2C 00 64") << 2 << 300 << 100 << 0 << 0;
    QTest::newRow("bytes after 12 not examined")
        << receiveBuffer("AA 00 00 09 02 01 2C 00 64 00 C8 01 F4 FF FF FF") << 2 << 300 << 100
        << 200 << 500;
}

void tst_LinkFrame::decodeVersion()
{
    QFETCH(QByteArray, buffer);
    const LinkFrame::Version v = LinkFrame::decodeVersion(bytesOf(buffer));
    // Going through signed char settles the sign whatever the platform makes of a plain char: FE
    // is -2 here, not 254.
    QTEST(int(static_cast<signed char>(v.hardType)), "hardType");
    QTEST(v.hardVer, "hardVer");
    QTEST(v.softVer, "softVer");
    QTEST(v.protocolVer, "protocolVer");
    QTEST(v.bootVer, "bootVer");
}

// Each buffer is judged by both links, and no row is recognised by both. The start byte, AA for
// control and BB for ground, picks the link, and the third byte picks the kind: 04 is a heartbeat
// on either, 00 a version on control alone.
void tst_LinkFrame::recognition_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<LinkFrame::Kind>("onControl");
    QTest::addColumn<LinkFrame::Kind>("onGround");

    using K = LinkFrame::Kind;
    QTest::newRow("AA 05 04") << receiveBuffer("AA 05 04") << K::Heartbeat << K::Ignored;
    QTest::newRow("AA 00 04") << receiveBuffer("AA 00 04") << K::Heartbeat << K::Ignored;
    QTest::newRow("AA 00 00 version")
        << receiveBuffer("AA 00 00 09 02 01 2C 00 64 00 C8 01 F4") << K::Version << K::Ignored;
    QTest::newRow("BB 00 04") << receiveBuffer("BB 00 04") << K::Ignored << K::Heartbeat;
    QTest::newRow("BB 7F 04 second byte not examined")
        << receiveBuffer("BB 7F 04 00") << K::Ignored << K::Heartbeat;
    QTest::newRow("BB 00 00") << receiveBuffer("BB 00 00 09 02 01 2C 00 64 00 C8 01 F4")
                              << K::Ignored << K::Ignored;
    QTest::newRow("AA 00 07 other command")
        << receiveBuffer("AA 00 07 01 01") << K::Ignored << K::Ignored;
    QTest::newRow("BB 00 05 other command")
        << receiveBuffer("BB 00 05") << K::Ignored << K::Ignored;
    QTest::newRow("AF 00 04 other start") << receiveBuffer("AF 00 04") << K::Ignored << K::Ignored;
    // The third byte is 00 here as in a version frame, so the start byte is what keeps an empty
    // buffer from being taken for one.
    QTest::newRow("all zeros") << receiveBuffer("") << K::Ignored << K::Ignored;
}

void tst_LinkFrame::recognition()
{
    QFETCH(QByteArray, buffer);
    QTEST(LinkFrame::controlKind(bytesOf(buffer)), "onControl");
    QTEST(LinkFrame::groundKind(bytesOf(buffer)), "onGround");
}

// Each frame is checked as built and as each thread's sendString puts it
// on a socket, in one send.
void tst_LinkFrame::encoding_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("data");
    QTest::addColumn<QString>("frame");

    // The last byte is the sum of the five before it, kept to eight bits: AA + AF + 04 + 01 + 01
    // is 15F, which leaves 5F.
    QTest::newRow("heartbeat reply") << 0x04 << 0x01 << "AA AF 04 01 01 5F";
    QTest::newRow("command 10 data 20") << 0x10 << 0x20 << "AA AF 10 01 20 8A";
    // Here the sum is 170 + 175 + 255 + 1 + 255 = 856, which is 3 * 256 + 88, and 88 is 58 in hex.
    QTest::newRow("sum wraps") << 0xFF << 0xFF << "AA AF FF 01 FF 58";
    QTest::newRow("zero") << 0x00 << 0x00 << "AA AF 00 01 00 5A";
}

void tst_LinkFrame::encoding()
{
    QFETCH(int, cmd);
    QFETCH(int, data);
    QFETCH(QString, frame);

    unsigned char built[LinkFrame::SentFrameSize];
    LinkFrame::build(char(cmd), char(data), built);
    QCOMPARE(hexText(QByteArray(reinterpret_cast<const char*>(built), sizeof built)), frame);

    ControlClientThread control(UnstartedAddress, UnstartedPort);
    GroundClientThread ground(UnstartedAddress, UnstartedPort);
    for (int which = 0; which < 2; ++which) {
        // A new pair for each thread, so bytes left over from the control link cannot be read as
        // the ground link's frame.
        SocketPair pair;
        QVERIFY(pair.fd[0] >= 0);
        if (which == 0) {
            control.sendString(pair.fd[0], char(cmd), char(data));
        } else {
            ground.sendString(pair.fd[0], char(cmd), char(data));
        }
        // Twice the frame's size, so that extra bytes or a second frame would be read too and fail
        // the comparison.
        char got[2 * LinkFrame::SentFrameSize];
        // Bytes sent on a local pair can be read as soon as the send returns. Without MSG_DONTWAIT
        // a sendString that sent nothing would block the test here for good.
        const ssize_t n = ::recv(pair.fd[1], got, sizeof got, MSG_DONTWAIT);
        QVERIFY2(n > 0, "sendString must send the frame");
        QCOMPARE(hexText(QByteArray(got, int(n))), frame);
    }
}

// A reply to a host that has just gone away must not end the program by
// SIGPIPE: the send fails and the receive loop notices the end. A raised
// SIGPIPE ends this test process, which fails the test.
void tst_LinkFrame::sendStringToAGonePeer_data()
{
    QTest::addColumn<bool>("ground");
    QTest::newRow("control") << false;
    QTest::newRow("ground") << true;
}

void tst_LinkFrame::sendStringToAGonePeer()
{
    QFETCH(bool, ground);
    SocketPair pair;
    QVERIFY(pair.fd[0] >= 0);
    pair.closePeer();
    if (ground) {
        GroundClientThread thread(UnstartedAddress, UnstartedPort);
        thread.sendString(pair.fd[0], 0x04, 0x01);
        // Sent again, so that a send after one that has already failed is covered too.
        thread.sendString(pair.fd[0], 0x04, 0x01);
    } else {
        ControlClientThread thread(UnstartedAddress, UnstartedPort);
        thread.sendString(pair.fd[0], 0x04, 0x01);
        thread.sendString(pair.fd[0], 0x04, 0x01);
    }
    char byte;
    // 0 is how recv reports that the other end has closed, where -1 would mean an error or no data
    // yet. This is the end that a receive loop goes by.
    QCOMPARE(::recv(pair.fd[0], &byte, 1, MSG_DONTWAIT), ssize_t(0));
}

void tst_LinkFrame::gethostIP_data()
{
    QTest::addColumn<QString>("bindTo");
    QTest::addColumn<QString>("text");

    QTest::newRow("127.0.0.1") << "127.0.0.1"
                               << "127.0.0.1";
    // 15 characters and the closing zero fill the 16-byte buffer exactly.
    QTest::newRow("longest loopback text") << "127.100.200.250"
                                           << "127.100.200.250";
    QTest::newRow("not a socket") << ""
                                  << "0.0.0.0";
}

void tst_LinkFrame::gethostIP()
{
    QFETCH(QString, bindTo);
    QFETCH(QString, text);

    // Stays -1 in the row that is not a socket, where both threads must still write a full text
    // and return its length, 7 for 0.0.0.0.
    int fd = -1;
    if (!bindTo.isEmpty()) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in local;
        // The port is left at zero as well, so the system picks a free one and the bind cannot
        // collide with another program.
        std::memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = ::inet_addr(qPrintable(bindTo));
        QVERIFY2(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0,
                 "binding a loopback address");
    }
    ControlClientThread control(UnstartedAddress, UnstartedPort);
    GroundClientThread ground(UnstartedAddress, UnstartedPort);
    char buffer[16];
    // With no zeros in the buffer beforehand, the text compares equal only if gethostIP writes its
    // own terminator.
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(control.gethostIP(fd, buffer), text.size());
    QCOMPARE(QString::fromLatin1(buffer), text);
    // Filled again, or the ground thread could pass on the text the control thread left.
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(ground.gethostIP(fd, buffer), text.size());
    QCOMPARE(QString::fromLatin1(buffer), text);
    if (fd >= 0) {
        ::close(fd);
    }
}

// Receives in, frames out: each receive is a frame of its own, except a short
// one that starts with the link's start byte, which the next one completes.
void tst_LinkFrame::shortReceives_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("receives");
    QTest::addColumn<QStringList>("frames"); // first bytes of each frame interpreted

    // The tables hold int, and the type put in a row must match its column exactly.
    const int control = LinkFrame::ControlStart;
    const int ground = LinkFrame::GroundStart;
    QTest::newRow("whole heartbeat")
        << control << QStringList{"AA 00 04 01 01 B0"} << QStringList{"AA 00 04 01 01 B0"};
    QTest::newRow("split 1 + 5") << control << QStringList{"AA", "00 04 01 01 B0"}
                                 << QStringList{"AA 00 04 01 01 B0"};
    // Two bytes are still short, since the kind is told from the third. The parts are held until 1
    // + 1 + 4 = 6 bytes make one frame.
    QTest::newRow("split 1 + 1 + 4")
        << control << QStringList{"AA", "00", "04 01 01 B0"} << QStringList{"AA 00 04 01 01 B0"};
    // Three bytes are enough to tell the kind, so they are given out at once and the rest counts
    // as a receive of its own.
    QTest::newRow("split 3 + 3 is two frames")
        << control << QStringList{"AA 00 04", "01 01 B0"} << QStringList{"AA 00 04", "01 01 B0"};
    QTest::newRow("a short tail is a frame")
        << control << QStringList{"01 B0", "AA 00 04"} << QStringList{"01 B0", "AA 00 04"};
    QTest::newRow("ground split 1 + 5")
        << ground << QStringList{"BB", "00 04 01 01 C1"} << QStringList{"BB 00 04 01 01 C1"};
    // AA does not start a frame on this link, so a lone AA is given out as it is and not held for
    // the next receive.
    QTest::newRow("control start byte on the ground link")
        << ground << QStringList{"AA", "00 04"} << QStringList{"AA", "00 04"};
}

void tst_LinkFrame::shortReceives()
{
    QFETCH(int, start);
    QFETCH(QStringList, receives);
    QFETCH(QStringList, frames);

    LinkFrame::ReceiveBuffer buffer(static_cast<unsigned char>(start));
    QStringList seen;
    for (const QString& receive : qAsConst(receives)) {
        const QByteArray bytes = hexBytes(qPrintable(receive));
        // One receive goes through prepare(), a write of at most room() bytes at next(), then
        // received() with the count. The buffer lives across the loop because it carries the held
        // bytes from one round to the next.
        buffer.prepare();
        QVERIFY(std::size_t(bytes.size()) <= buffer.room());
        std::memcpy(buffer.next(), bytes.constData(), std::size_t(bytes.size()));
        // Taken before received() counts the new bytes in. In the split 1 + 1 + 4 it is 0, 1 and
        // 2, so the finished frame has length 2 + 4 = 6.
        const std::size_t before = buffer.pending();
        // False means the bytes are held for the next receive, and nothing is added to the frames
        // seen.
        if (buffer.received(std::size_t(bytes.size()))) {
            const QByteArray frame(reinterpret_cast<const char*>(buffer.frame()),
                                   int(LinkFrame::ReceiveBufferSize));
            const int length = int(before) + bytes.size();
            QVERIFY2(frame.mid(length) == QByteArray(frame.size() - length, '\0'),
                     "bytes that did not come must read as zeros");
            seen << hexText(frame.left(length));
        }
    }
    QCOMPARE(seen, frames);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_LinkFrame)
#include "tst_linkframe.moc"
