/*
 * Plays real HTTP exchanges over loopback sockets and checks both ends of each one. A script tells
 * the peer what to send and when to pause, close, reset or fall silent, while the client runs get,
 * post or the three-step calls in the test's own thread. Most cases are rows: a function whose
 * name ends in _data fills a table, and Qt Test runs the function without that ending once per
 * row. A test first makes the peer, because the URL needs its port, then makes the call and checks
 * the returned value, the response record and the body. Where it matters, it waits for the peer to
 * finish and compares the bytes the peer received.
 */
#include "HTTPClient.h"
#include "ScriptedHttpPeer.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>

// The exchange against a scripted loopback peer: what the client sends, how it
// reads what comes back, and how it ends when the peer misbehaves.

Q_DECLARE_METATYPE(ScriptedHttpPeer::Script)

using S = ScriptedHttpPeer;

// Short enough to keep the silent-peer cases quick, long enough that the short
// pauses of the scripted replies never reach it.
static constexpr int TestIdleLimitMs = 1000;
static constexpr int TestConnectLimitMs = 1000;
// The client's limits in nearly every test here. keptOpenBodyWithoutLength leaves them out on
// purpose, and single requests replace the idle limit through idleTimeoutMs.
static const HTTPSession::Limits TestLimits{TestConnectLimitMs, TestIdleLimitMs};
// How long a test waits for the server to see the client close.
static constexpr int FinishWaitMs = 5000;

static const std::string CountPath = "/cgi-bin/hi3510/getfilecount.cgi?";

// Makes a body that is the same on every run: the same size and seed give the same bytes, and a
// shorter size gives a prefix of a longer one. Any byte value can occur, so zero bytes and line
// ends inside a body are exercised too. Rows use different seeds so that one body cannot pass for
// another.
static std::string pattern(size_t size, unsigned seed = 1)
{
    std::string out(size, '\0');
    unsigned state = seed;
    for (char& c : out) {
        // Unsigned arithmetic wraps by definition, so the overflow here is wanted. The low bits of
        // such a generator repeat after short periods, which is why bits 16 to 23 are taken. With
        // seed 1 the first state is 1103527590, and shifted right by 16 it is 16838, whose low
        // byte is 0xC6.
        state = state * 1103515245u + 12345u;
        c = char(state >> 16);
    }
    return out;
}

// Keeps the full length, zero bytes included. QByteArray is used in the tables and comparisons
// because Qt Test can store it in a column and print it when a comparison fails, without any
// registration.
static QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// The header block the client must send for `request`.
static std::string expectedBlock(HTTP_REQ_TYPE type, HTTPRequest request)
{
    // The client's own functions build the expected block. A comparison with what the peer
    // received therefore shows that the block went out whole, once and with nothing unexpected
    // after it, but not that its format is right. The request is taken by value, so the caller's
    // record stays as the tested call left it.
    HTTPClient client;
    std::string block;
    // Must come before makeHeader: it fills the host, port and path of the copy from the URL, and
    // the block is made from those.
    client.parseUrl(request);
    client.makeHeader(type, request, block);
    return block;
}

// Qt Test calls the private slots in the order they are declared, with initTestCase once before
// the others. Every test makes its own peer, client and records, so each can be run alone by name;
// the only state they share is the signal setting made in initTestCase.
class tst_HTTPExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void get_data();
    void get();
    void unreadableOrCut_data();
    void unreadableOrCut();
    void silentPeerFreesCaller_data();
    void silentPeerFreesCaller();
    void keptOpenBodyWithoutLength_data();
    void keptOpenBodyWithoutLength();
    void lateBodyWithoutLength_data();
    void lateBodyWithoutLength();
    void requestOwnIdleLimit();
    void responseRecordIsReused();
    void post_data();
    void post();
    void threeStepGet();
    void threeStepPost();
    void closedPeerGivesNoSignal_data();
    void closedPeerGivesNoSignal();
    void refusedTargetMakesNoConnection_data();
    void refusedTargetMakesNoConnection();
};

void tst_HTTPExchange::initTestCase()
{
    // When a check fails in initTestCase, Qt Test runs none of the test functions, so nothing
    // opens a socket outside the isolated environment.
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    // An ignored signal stays ignored across exec, so the default action is set here and not
    // assumed. Started by a parent that ignores SIGPIPE, closedPeerGivesNoSignal could otherwise
    // pass whatever the client does.
    std::signal(SIGPIPE, SIG_DFL); // a broken pipe would end the test process
}

// Each row gives a script and the text already in the body, then everything get must leave behind.
// The received column counts body bytes only: neither the text that was there before nor the chunk
// lines. The contentLength column is 0 when no length was read, so 0 alone does not tell an absent
// length from an empty body.
void tst_HTTPExchange::get_data()
{
    QTest::addColumn<S::Script>("script");
    QTest::addColumn<QByteArray>("bodyBefore");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<quint32>("contentLength");
    QTest::addColumn<quint32>("received");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("lastChunk");

    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunkedHeader = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string body5000 = pattern(5000);
    const std::string body15000 = pattern(15000, 2);
    const std::string body26 = "abcdefghijklmnopqrstuvwxyz";
    const std::string big = pattern(0x800, 3);

    // Peers that stay silent after a complete reply prove that the client
    // stops at the end of the body instead of waiting for more.
    QTest::newRow("Content-Length 5000 in three pieces")
        << S::Script{S::readRequest(),
                     S::send(ok + "Content-Length: 5000\r\n\r\n"),
                     S::send(body5000.substr(0, 2000)),
                     S::pause(20),
                     S::send(body5000.substr(2000, 2000)),
                     S::pause(20),
                     S::send(body5000.substr(4000)),
                     S::silent()}
        << QByteArray() << true << bytes(body5000) << 200 << 5000u << 5000u << false << false;
    // Without a length or chunks only the end of the stream marks the end of the body, so the
    // script has to close instead of staying silent.
    QTest::newRow("no length: 15000 bytes read to the end")
        << S::Script{S::readRequest(),
                     S::send(ok + "Server: t\r\n\r\n"),
                     S::send(body15000.substr(0, 7000)),
                     S::pause(20),
                     S::send(body15000.substr(7000)),
                     S::close()}
        << QByteArray() << true << bytes(body15000) << 200 << 0u << 15000u << false << false;
    QTest::newRow("no length, empty body")
        << S::Script{S::readRequest(), S::send(ok + "\r\n"), S::close()} << QByteArray() << true
        << QByteArray() << 200 << 0u << 0u << false << false;
    // A length of 0 must be told apart from no length at all. A client that mixed them up would
    // wait for the stream to end, and the silent peer would turn the row into a time-out.
    QTest::newRow("Content-Length 0: done without waiting")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 0\r\n\r\n"), S::silent()}
        << QByteArray() << true << QByteArray() << 200 << 0u << 0u << false << false;
    QTest::newRow("chunked, one chunk of 5")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "5\r\nhello\r\n0\r\n\r\n"),
                     S::silent()}
        << QByteArray() << true << QByteArray("hello") << 200 << 0u << 5u << true << true;
    // Chunk sizes are hexadecimal: 1a is 16 + 10 = 26, the length of the alphabet sent. What
    // follows the semicolon is an extension and must not disturb the number.
    QTest::newRow("chunk-size line 1a;ext")
        << S::Script{S::readRequest(),
                     S::send(chunkedHeader + "1a;name=value\r\n" + body26 + "\r\n0\r\n\r\n"),
                     S::silent()}
        << QByteArray() << true << bytes(body26) << 200 << 0u << 26u << true << true;
    // The cuts fall at awkward places. The first chunk is split after 1500 of its 2048 bytes, and
    // the line end after the size 3 is split between its carriage return and its line feed. The
    // reader has to carry its state across receives to arrive at 2048 + 3 = 2051 bytes.
    QTest::newRow("chunks in pieces, larger than one receive")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "800\r\n" + big.substr(0, 1500)),
                     S::pause(20),     S::send(big.substr(1500) + "\r\n3\r"),
                     S::pause(20),     S::send("\nxyz\r\n0\r\n\r\n"),
                     S::silent()}
        << QByteArray() << true << bytes(big + "xyz") << 200 << 0u << quint32(big.size() + 3)
        << true << true;
    // The client matches this field name in its exact case, so the reply counts as one without a
    // length. All six bytes up to the close are the body, not the three the field announces.
    QTest::newRow("lower-case content-length is not used")
        << S::Script{S::readRequest(), S::send(ok + "content-length: 3\r\n\r\nabcdef"), S::close()}
        << QByteArray() << true << QByteArray("abcdef") << 200 << 0u << 6u << false << false;
    // Only a coding that is exactly chunked switches chunk reading on. Here the chunk lines stay
    // in the body as they came: 3 + 7 + 3 + 2 = 15 bytes up to the close.
    QTest::newRow("codings ending in chunked are not chunked")
        << S::Script{S::readRequest(),
                     S::send(ok +
                             "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"),
                     S::close()}
        << QByteArray() << true << QByteArray("5\r\nhello\r\n0\r\n\r\n") << 200 << 0u << 15u
        << false << false;
    QTest::newRow("status line without reason")
        << S::Script{S::readRequest(), S::send("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok"),
                     S::silent()}
        << QByteArray() << true << QByteArray("ok") << 200 << 2u << 2u << false << false;
    // The value get returns speaks of the transfer, not of the status: a 500 that arrives whole is
    // still true. Callers must look at statusCode themselves. The body is nine bytes, because its
    // line end counts.
    QTest::newRow("status 500 without reason")
        << S::Script{S::readRequest(),
                     S::send("HTTP/1.1 500\r\nContent-Length: 9\r\n\r\nSuccess\r\n"), S::silent()}
        << QByteArray() << true << QByteArray("Success\r\n") << 500 << 9u << 9u << false << false;
    QTest::newRow("status 500 and a tab")
        << S::Script{S::readRequest(),
                     S::send("HTTP/1.1 500\tInternal\r\nContent-Length: 9\r\n\r\nSuccess\r\n"),
                     S::silent()}
        << QByteArray() << true << QByteArray("Success\r\n") << 500 << 9u << 9u << false << false;
    QTest::newRow("HTTP/1.0 status line")
        << S::Script{S::readRequest(), S::send("HTTP/1.0 204 No Content\r\n\r\n"), S::close()}
        << QByteArray() << true << QByteArray() << 204 << 0u << 0u << false << false;
    QTest::newRow("404 with a body is a reply like any other")
        << S::Script{S::readRequest(),
                     S::send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"),
                     S::silent()}
        << QByteArray() << true << QByteArray("not found") << 404 << 9u << 9u << false << false;
    // Header, body and surplus are sent in one piece, so the surplus may already be in the
    // client's hands when the body is complete. It has to stop at the fifth byte whatever else it
    // holds.
    QTest::newRow("bytes past Content-Length are not the body")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 5\r\n\r\nhelloEXTRA"),
                     S::silent()}
        << QByteArray() << true << QByteArray("hello") << 200 << 5u << 5u << false << false;
    QTest::newRow("body not emptied: the reply follows it")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 5\r\n\r\nhello"), S::silent()}
        << QByteArray("old|") << true << QByteArray("old|hello") << 200 << 5u << 5u << false
        << false;

    // Faults: never success, and what arrived stays in the body.
    QTest::newRow("Content-Length body cut short")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 5000\r\n\r\n"),
                     S::send(body5000.substr(0, 1000)), S::close()}
        << QByteArray("old|") << false << "old|" + bytes(body5000.substr(0, 1000)) << 200 << 5000u
        << 1000u << false << false;
    // A length that cannot be read, or two that disagree: the end of the body
    // is unknown, so none of it is taken, whatever follows.
    const std::string rest = "abcdef";
    // The status line was read before the bad length, so the record keeps 200 although get fails.
    // The length stays 0 and the text that was in the body before is untouched.
    QTest::newRow("Content-Length -6")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: -6\r\n\r\n" + rest),
                     S::close()}
        << QByteArray("old|") << false << QByteArray("old|") << 200 << 0u << 0u << false << false;
    QTest::newRow("Content-Length crap")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: crap\r\n\r\n" + rest),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << false << false;
    // This is twice 2^64 and overflows even an unsigned 64-bit number, so the digits cannot simply
    // be accumulated without a check.
    QTest::newRow("Content-Length 2^65")
        << S::Script{S::readRequest(),
                     S::send(ok + "Content-Length: 36893488147419103232\r\n\r\n" + rest),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << false << false;
    // Cut to 32 bits this length would be 0, and get would report success with an empty body while
    // six bytes were still to come.
    QTest::newRow("Content-Length 2^32 does not wrap to 0")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 4294967296\r\n\r\n" + rest),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << false << false;
    // The record keeps the first length, 6, although the reply is refused. A contentLength other
    // than 0 is therefore no sign that the length was accepted; the result of get decides.
    QTest::newRow("two different Content-Length lines")
        << S::Script{S::readRequest(),
                     S::send(ok + "Content-Length: 6\r\nContent-Length: 3\r\n\r\n" + rest),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 6u << 0u << false << false;
    QTest::newRow("the same Content-Length twice is one length")
        << S::Script{S::readRequest(),
                     S::send(ok + "Content-Length: 6\r\nContent-Length: 6\r\n\r\n" + rest),
                     S::silent()}
        << QByteArray() << true << bytes(rest) << 200 << 6u << 6u << false << false;
    // The line never ends and the peer keeps the connection open, so only the limit on the line's
    // length can end the call. A client without it would run into the idle limit, and the check
    // against TimedOut in get would fail.
    QTest::newRow("endless header line")
        << S::Script{S::readRequest(),
                     S::send(ok + "X-Pad: " + std::string(HTTPClient::HeaderLineLimit + 10, 'a')),
                     S::silent()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << false << false;
    QTest::newRow("endless header of short lines")
        << S::Script{S::readRequest(), S::send(ok),
                     [] {
                         std::string lines;
                         // No single line comes near the line limit; only their sum goes past the
                         // limit for the whole block. Each line carries the length of the text
                         // before it, so the first is X-Pad: 0, ten bytes with its line end, and
                         // the second is X-Pad: 10. The empty line that would end the header is
                         // never sent.
                         while (lines.size() <= size_t(HTTPClient::HeaderBlockLimit)) {
                             lines += "X-Pad: " + std::to_string(lines.size()) + "\r\n";
                         }
                         return S::send(lines);
                     }(),
                     S::silent()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << false << false;
    // However many zeros arrive, the number stays 0, so a check of the value alone would never
    // stop this line. The limit has to count characters.
    QTest::newRow("endless chunk-size line of zeros")
        << S::Script{S::readRequest(),
                     S::send(chunkedHeader + std::string(HTTPClient::ChunkLineLimit * 4, '0')),
                     S::silent()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << true << false;
    // The size a announces ten bytes and three arrive. They stay in the body and are counted, but
    // the reply fails.
    QTest::newRow("chunk cut short")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "a\r\nhel"), S::close()}
        << QByteArray() << false << QByteArray("hel") << 200 << 0u << 3u << true << false;
    QTest::newRow("ends before the chunk of size zero")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "5\r\nhello\r\n"), S::close()}
        << QByteArray() << false << QByteArray("hello") << 200 << 0u << 5u << true << false;
    // lastChunk becomes true as soon as the size zero is read, yet the reply is complete only
    // after the empty line that follows. Here lastChunk is true and get still fails, so the flag
    // alone does not mean success.
    QTest::newRow("ends before the line after the chunk of size zero")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "5\r\nhello\r\n0\r\n"), S::close()}
        << QByteArray() << false << QByteArray("hello") << 200 << 0u << 5u << true << true;
    // A first line that is no status line, or a chunk size that cannot be
    // read or held: the reply fails, its body is never guessed.
    QTest::newRow("four-digit status")
        << S::Script{S::readRequest(), S::send("HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 0 << 0u << 0u << false << false;
    // Without a valid first line nothing after it is used: the status stays 0 and the
    // Content-Length below it is not recorded, although that line is well formed.
    QTest::newRow("two-digit status")
        << S::Script{S::readRequest(), S::send("HTTP/1.1 20 OK\r\nContent-Length: 2\r\n\r\nok"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 0 << 0u << 0u << false << false;
    QTest::newRow("no status line")
        << S::Script{S::readRequest(), S::send("Content-Length: 2\r\n\r\nok"), S::close()}
        << QByteArray() << false << QByteArray() << 0 << 0u << 0u << false << false;
    QTest::newRow("status line without version")
        << S::Script{S::readRequest(), S::send("HTTP/ 200 OK\r\nContent-Length: 2\r\n\r\nok"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 0 << 0u << 0u << false << false;
    // The size is 2^40 - 1, and the line after it looks like a proper chunk of nine bytes. A
    // reader that dropped the size it cannot hold and went on with the next line would return
    // Success as if the reply were good.
    QTest::newRow("chunk size too large is not skipped")
        << S::Script{S::readRequest(),
                     S::send(chunkedHeader + "FFFFFFFFFF\r\n9\r\nSuccess\r\n\r\n0\r\n\r\n"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << true << false;
    // The largest signed 64-bit number parses without overflow, so it has to be refused for its
    // size. The three bytes behind it must not reach the body.
    QTest::newRow("chunk size of 2^63-1")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "7FFFFFFFFFFFFFFF\r\nabc"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << true << false;
    QTest::newRow("chunk size without hex digits")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "zz\r\nhello\r\n0\r\n\r\n"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << true << false;
    // Common number parsers accept a leading sign and would read 5 here. The chunk-size rule takes
    // no sign, so the reply fails before any body byte is taken.
    QTest::newRow("chunk size with a sign")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "+5\r\nhello\r\n0\r\n\r\n"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << true << false;
    // A parser that stops at the first character it does not know would read 5 and deliver hello.
    // The whole line up to a semicolon has to be the number.
    QTest::newRow("chunk size followed by text")
        << S::Script{S::readRequest(), S::send(chunkedHeader + "5x\r\nhello\r\n0\r\n\r\n"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 0u << 0u << true << false;
    QTest::newRow("header cut short")
        << S::Script{S::readRequest(), S::send(ok + "Server: t\r\n"), S::close()} << QByteArray()
        << false << QByteArray() << 200 << 0u << 0u << false << false;
    // A bare line feed does end a header line, which is why status 200 and length 2 are recorded.
    // It does not make the empty line that ends the header, so the text ok still counts as header
    // and the close cuts the reply off.
    QTest::newRow("header ended by a bare line feed never ends")
        << S::Script{S::readRequest(), S::send("HTTP/1.1 200 OK\nContent-Length: 2\n\nok"),
                     S::close()}
        << QByteArray() << false << QByteArray() << 200 << 2u << 0u << false << false;
    QTest::newRow("closed before any reply")
        << S::Script{S::readRequest(), S::close()} << QByteArray() << false << QByteArray() << 0
        << 0u << 0u << false << false;
    QTest::newRow("reset before any reply")
        << S::Script{S::readRequest(), S::reset()} << QByteArray() << false << QByteArray() << 0
        << 0u << 0u << false << false;
}

void tst_HTTPExchange::get()
{
    QFETCH(S::Script, script);
    QFETCH(QByteArray, bodyBefore);

    ScriptedHttpPeer server(script);
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url(CountPath);
    std::string body = bodyBefore.toStdString();

    // QTEST compares with the named column of the current row and leaves the function at the first
    // difference. The value's type has to match the column's type exactly, which is why the
    // numbers are cast in the checks below.
    QTEST(client.get(request, response, body), "ok");
    QTEST(bytes(body), "body");
    QTEST(int(response.statusCode), "status");
    QTEST(quint32(response.contentLength), "contentLength");
    QTEST(quint32(response.receivedLength), "received");
    QTEST(response.chunked, "chunked");
    QTEST(response.lastChunk, "lastChunk");
    QVERIFY2(response.failure != HTTPResponse::Failure::TimedOut,
             "a peer that answered or closed did not time out");
    // Every failing row is a reply that broke off or does not parse (which
    // of the two: unreadableOrCut).
    QTEST(response.failure == HTTPResponse::Failure::None, "ok");
    QVERIFY2(response.failure == HTTPResponse::Failure::None ||
                 response.failure == HTTPResponse::Failure::Broken ||
                 response.failure == HTTPResponse::Failure::Unreadable,
             "a broken reply is told as broken or unreadable");
    QVERIFY2((response.failure == HTTPResponse::Failure::Unreadable) ==
                 (response.unreadable != ReplyFault::None),
             "an unreadable reply names the rule it broke, and only it");

    QVERIFY2(server.waitFinished(FinishWaitMs), "get must close its connection before it returns");
    // Read only after waitFinished, when the peer has seen the client close and nothing more can
    // be added. The comparison is for equality, so a get that sends anything after its header
    // block fails.
    QCOMPARE(server.received(), bytes(expectedBlock(HTTP_GET, request)));
}

void tst_HTTPExchange::unreadableOrCut_data()
{
    QTest::addColumn<S::Script>("script");
    QTest::addColumn<int>("failure"); // an HTTPResponse::Failure
    QTest::addColumn<int>("fault");   // a ReplyFault

    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const int unreadable = int(HTTPResponse::Failure::Unreadable);
    const int broken = int(HTTPResponse::Failure::Broken);
    // Builds a row from the reply's text alone. With hold the peer stays silent instead of
    // closing, which the rows about limits need: after a close the failure could come from the end
    // of the stream and not from the limit.
    const auto row = [](const char* name, const std::string& reply, int failure, ReplyFault fault,
                        bool hold = false) {
        QTest::newRow(name) << S::Script{S::readRequest(), S::send(reply),
                                         hold ? S::silent() : S::close()}
                            << failure << int(fault);
    };
    // The peer answered, in a form that breaks a rule: not a cut.
    row("no status line", "Success\r\n\r\n", unreadable, ReplyFault::NoStatusLine);
    row("header line past its limit",
        ok + "X-Pad: " + std::string(HTTPClient::HeaderLineLimit + 10, 'a'), unreadable,
        ReplyFault::LongLine, true);
    std::string lines;
    while (lines.size() <= size_t(HTTPClient::HeaderBlockLimit)) {
        lines += "X-Pad: " + std::to_string(lines.size()) + "\r\n";
    }
    row("header past its limit", ok + lines, unreadable, ReplyFault::LongHeader, true);
    row("length that does not read", ok + "Content-Length: -6\r\n\r\nok", unreadable,
        ReplyFault::BadLength);
    // Each of the two lengths reads well on its own, so the fault is Lengths and not BadLength,
    // which is for a length that does not read at all.
    row("lengths that disagree", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok",
        unreadable, ReplyFault::Lengths);
    row("chunk size past 31 bits", chunked + "FFFFFFFFFF\r\n9\r\nSuccess\r\n\r\n0\r\n\r\n",
        unreadable, ReplyFault::BadChunkSize);
    row("chunk size followed by text", chunked + "5x\r\nhello\r\n0\r\n\r\n", unreadable,
        ReplyFault::BadChunkSize);
    // A chunk-size line that is too long gives the same fault as a bad number. LongLine is
    // expected for header lines only.
    row("chunk-size line past its limit",
        chunked + std::string(HTTPClient::ChunkLineLimit * 4, '0'), unreadable,
        ReplyFault::BadChunkSize, true);
    // What broke off is a cut, whatever came before it.
    row("cut inside the header", ok + "Content-Len", broken, ReplyFault::None);
    row("cut inside the body", ok + "Content-Length: 9\r\n\r\nSucc", broken, ReplyFault::None);
    row("cut inside a chunk", chunked + "9\r\nSucc", broken, ReplyFault::None);
    // Written out because the row helper always sends a reply and then closes or stays silent; it
    // cannot reset the connection.
    QTest::newRow("reset before any reply")
        << S::Script{S::readRequest(), S::reset()} << broken << int(ReplyFault::None);
}

// A reply that came but cannot be read is told from one that broke off, and
// says which rule it broke.
void tst_HTTPExchange::unreadableOrCut()
{
    QFETCH(S::Script, script);
    QFETCH(int, failure);
    QFETCH(int, fault);

    ScriptedHttpPeer server(script);
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url(CountPath);
    std::string body;
    QVERIFY2(!client.get(request, response, body), "a reply that failed was taken");
    QCOMPARE(int(response.failure), failure);
    QCOMPARE(int(response.unreadable), fault);
}

void tst_HTTPExchange::silentPeerFreesCaller_data()
{
    // The body column holds what came before the silence, for example abc of the ten bytes
    // announced. A time-out must leave those bytes with the caller.
    QTest::addColumn<S::Script>("script");
    QTest::addColumn<QByteArray>("body");

    const std::string ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("silent after accepting") << S::Script{S::silent()} << QByteArray();
    QTest::newRow("silent after the request")
        << S::Script{S::readRequest(), S::silent()} << QByteArray();
    QTest::newRow("silent in the header")
        << S::Script{S::readRequest(), S::send(ok + "Content-"), S::silent()} << QByteArray();
    QTest::newRow("silent in the body")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 10\r\n\r\nabc"), S::silent()}
        << QByteArray("abc");
    QTest::newRow("silent in a chunk")
        << S::Script{S::readRequest(), S::send(ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nab"),
                     S::silent()}
        << QByteArray("ab");
}

void tst_HTTPExchange::silentPeerFreesCaller()
{
    QFETCH(S::Script, script);
    QFETCH(QByteArray, body);

    ScriptedHttpPeer server(script);
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url(CountPath);
    std::string got;

    QElapsedTimer timer;
    timer.start();
    QVERIFY2(!client.get(request, response, got), "a peer that says nothing is a failure");
    // Taken before any check, so that only get is measured. The accepted range starts at 950 ms,
    // the idle limit less 50 ms of slack for timers that do not agree exactly, and ends below the
    // session's built-in limit.
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(response.failure == HTTPResponse::Failure::TimedOut,
             "the failure must be told as a time-out");
    QCOMPARE(bytes(got), body);
    // The configured idle limit fired: not earlier, and not the built-in one.
    QVERIFY2(elapsed >= TestIdleLimitMs - 50,
             qPrintable(QStringLiteral("gave up after %1 ms, before the limit").arg(elapsed)));
    QVERIFY2(elapsed < HTTPSession::DefaultIdleTimeoutMs,
             qPrintable(QStringLiteral("held the caller for %1 ms").arg(elapsed)));
    QVERIFY2(server.waitFinished(FinishWaitMs), "the connection must be closed");
}

void tst_HTTPExchange::keptOpenBodyWithoutLength_data()
{
    QTest::addColumn<S::Script>("script");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("atLeastMs");

    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    // Expected times are worked out from the client's own quiet spell, so the rows stay right when
    // it changes. With 1000 ms, for example, the second row pauses twice for 750 ms and then needs
    // one full quiet spell, 2500 ms in all.
    const int quiet = HTTPClient::UndelimitedQuietMs;
    // What an embedded camera server does: the reply, then the connection
    // stays open.
    QTest::newRow("the reply, then silence")
        << S::Script{S::readRequest(), S::send(ok + "var count=\"4\";\r\n"), S::silent()}
        << QByteArray("var count=\"4\";\r\n") << quiet;
    // Pauses shorter than the quiet spell do not end the body, however long
    // it takes as a whole.
    QTest::newRow("a body that keeps coming")
        << S::Script{S::readRequest(), S::send(ok + "one;"),    S::pause(quiet * 3 / 4),
                     S::send("two;"),  S::pause(quiet * 3 / 4), S::send("three;"),
                     S::silent()}
        << QByteArray("one;two;three;") << quiet * 3 / 2 + quiet;
}

// A reply without Content-Length or chunks on a connection the peer keeps
// open is complete once the peer has been quiet for a while; the limits in
// force are the built-in ones, as in the program.
void tst_HTTPExchange::keptOpenBodyWithoutLength()
{
    QFETCH(S::Script, script);
    QFETCH(QByteArray, body);
    QFETCH(int, atLeastMs);

    ScriptedHttpPeer server(script);
    HTTPClient client;
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url(CountPath);
    std::string got;

    QElapsedTimer timer;
    timer.start();
    const bool ok = client.get(request, response, got);
    const qint64 elapsed = timer.elapsed();

    QVERIFY2(ok, "a complete reply on a connection left open is a success");
    QCOMPARE(bytes(got), body);
    QCOMPARE(int(response.statusCode), 200);
    QVERIFY2(elapsed >= atLeastMs - 50,
             qPrintable(QStringLiteral("took the body as complete after %1 ms").arg(elapsed)));
    // The room above the expected time is one more quiet spell, so a client that waited through
    // two of them before it returned would fail.
    QVERIFY2(elapsed < atLeastMs + HTTPClient::UndelimitedQuietMs,
             qPrintable(QStringLiteral("held the caller for %1 ms").arg(elapsed)));
    QVERIFY2(server.waitFinished(FinishWaitMs), "get must close its connection");
}

void tst_HTTPExchange::lateBodyWithoutLength_data()
{
    // A row is decided by who announces the close, by the request's idle limit and by the time
    // window in which get must return. For the first row that window is 5000 to 7000 ms: returning
    // earlier would lose the late body, and returning at the idle limit of 8000 ms would mean the
    // close was not noticed.
    QTest::addColumn<S::Script>("script");
    QTest::addColumn<bool>("requestCloses");
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    const std::string ok = "HTTP/1.1 200 OK\r\n\r\n";
    const std::string okClose = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    const QByteArray success("Success\r\n");
    // A camera that formats before it sends its answer: the body comes long
    // after the header. Read to the end of the stream, it is whole.
    QTest::newRow("body 5 s after the header, request says close")
        << S::Script{S::readRequest(), S::send(ok), S::pause(5000), S::send("Success\r\n"),
                     S::close()}
        << true << 8000 << true << success << 5000 << 7000;
    QTest::newRow("body 5 s after the header, reply says close")
        << S::Script{S::readRequest(), S::send(okClose), S::pause(5000), S::send("Success\r\n"),
                     S::close()}
        << false << 8000 << true << success << 5000 << 7000;
    QTest::newRow("body 3 s after the header of HTTP/1.0")
        << S::Script{S::readRequest(), S::send("HTTP/1.0 200 OK\r\n\r\n"), S::pause(3000),
                     S::send("Success\r\n"), S::close()}
        << false << 8000 << true << success << 3000 << 5000;
    // Before the first body byte the quiet rule does not apply, even on a
    // connection left open; after it, the quiet spell ends the body.
    QTest::newRow("body 3 s after the header, kept open")
        << S::Script{S::readRequest(), S::send(ok), S::pause(3000), S::send("Success\r\n"),
                     S::silent()}
        << false << 8000 << true << success << 3000 + HTTPClient::UndelimitedQuietMs
        << 3000 + HTTPClient::UndelimitedQuietMs + 2000;
    // The pause comes after the first body byte, where a quiet spell could end a body on a
    // connection kept open. Since the request says close, the silence means nothing and both parts
    // have to arrive.
    QTest::newRow("body pausing 3 s mid-stream, request says close")
        << S::Script{S::readRequest(), S::send(ok + "first;"), S::pause(3000), S::send("second;"),
                     S::close()}
        << true << 8000 << true << QByteArray("first;second;") << 3000 << 5000;
    // A header followed by silence is not taken for an empty body. The quiet rule waits for a
    // first byte, so the idle limit of 4000 ms ends the call, and as a failure.
    QTest::newRow("kept open, header and no body ever")
        << S::Script{S::readRequest(), S::send(ok), S::silent()} << false << 4000 << false
        << QByteArray() << 4000 << 6000;
    QTest::newRow("kept open, a body then quiet")
        << S::Script{S::readRequest(), S::send(ok + "var count=\"4\";\r\n"), S::silent()} << false
        << 8000 << true << QByteArray("var count=\"4\";\r\n") << HTTPClient::UndelimitedQuietMs
        << 4000;
    // The same silence after a first byte that ends a kept-open body well is a time-out here,
    // because a close was announced and never came. The four bytes that arrived stay in the body.
    QTest::newRow("request says close, peer goes silent")
        << S::Script{S::readRequest(), S::send(ok + "part"), S::silent()} << true << 4000 << false
        << QByteArray("part") << 4000 << 6000;
}

// A body without a length ends with its connection whenever either side said
// it closes; only on a connection both keep open does a quiet spell after the
// body's first byte end it. Until then the request's own idle limit holds.
void tst_HTTPExchange::lateBodyWithoutLength()
{
    QFETCH(S::Script, script);
    QFETCH(bool, requestCloses);
    QFETCH(int, idleMs);
    QFETCH(QByteArray, body);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    ScriptedHttpPeer server(script);
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url(CountPath);
    // Replaces the client's limit of 1000 ms for this request. Without it the rows that pause for
    // 3 or 5 seconds would time out long before their body came.
    request.idleTimeoutMs = idleMs;
    if (requestCloses) {
        request.headers["Connection"] = "close";
    }
    std::string got;

    QElapsedTimer timer;
    timer.start();
    // Cleared first, so that a time-out left over from an earlier call cannot satisfy the check
    // below. The value is saved right after get, because the timer and Qt's checks may change
    // errno.
    errno = 0;
    const bool ok = client.get(request, response, got);
    const int error = errno;
    const qint64 elapsed = timer.elapsed();

    QTEST(ok, "ok");
    if (!ok) {
        QVERIFY2(error == ETIMEDOUT, qPrintable(QStringLiteral("failed with errno %1, not a "
                                                               "time-out")
                                                    .arg(error)));
    }
    QCOMPARE(bytes(got), body);
    QVERIFY2(elapsed >= atLeastMs - 50,
             qPrintable(
                 QStringLiteral("ended after %1 ms, before the body could be whole").arg(elapsed)));
    QVERIFY2(elapsed <= atMostMs,
             qPrintable(QStringLiteral("held the caller for %1 ms").arg(elapsed)));
    QVERIFY2(server.waitFinished(FinishWaitMs), "get must close its connection");
}

// A request may wait longer than the client's idle limit (a camera that
// formats its card before it answers); the next request has the usual limit.
void tst_HTTPExchange::requestOwnIdleLimit()
{
    const int own = TestIdleLimitMs * 3;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nSuccess\r\n";
    // Two scripts, since each get opens a connection of its own. The first answer comes after 2000
    // ms, over the client's 1000 ms and under the request's 3000 ms, so it arrives only if the
    // request's limit is in force. The second peer never answers.
    ScriptedHttpPeer server(std::vector<S::Script>{
        {S::readRequest(), S::pause(TestIdleLimitMs * 2), S::send(reply), S::silent()},
        {S::readRequest(), S::silent()}});
    HTTPClient client(TestLimits);
    HTTPResponse response;
    std::string body;

    HTTPRequest slow;
    slow.url = server.url("/format");
    slow.idleTimeoutMs = own;
    QVERIFY2(client.get(slow, response, body), "the answer came within the request's own limit");
    QCOMPARE(bytes(body), QByteArray("Success\r\n"));

    HTTPRequest usual;
    usual.url = server.url("/count");
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(!client.get(usual, response, body), "a silent peer is a failure");
    // The second request sets no limit and should fail after about 1000 ms. The bound of 2800 ms
    // lies below the first request's 3000 ms, so a client that kept that limit for later requests
    // is caught.
    QVERIFY2(timer.elapsed() < own - 200,
             qPrintable(QStringLiteral("the next request waited %1 ms").arg(timer.elapsed())));
    QVERIFY(server.waitFinished(FinishWaitMs));
}

void tst_HTTPExchange::responseRecordIsReused()
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // The chunked reply comes first on purpose. If its chunked flag survived in the record, the
    // client would read wxyz of the second reply as a chunk-size line and fail.
    ScriptedHttpPeer server(std::vector<S::Script>{
        {S::readRequest(),
         S::send(ok + "Transfer-Encoding: chunked\r\nX-First: 1\r\n\r\n3\r\nabc\r\n0\r\n\r\n"),
         S::silent()},
        {S::readRequest(), S::send(ok + "Content-Length: 4\r\n\r\nwxyz"), S::silent()}});
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url("/a");
    std::string body;
    QVERIFY(client.get(request, response, body));
    QVERIFY(response.chunked && response.lastChunk);

    request.url = server.url("/b");
    QVERIFY2(client.get(request, response, body), "second reply on the same record");
    // The record starts afresh for each reply but the body does not: get appends, so the caller
    // has to empty the string when it wants the second body alone.
    QCOMPARE(bytes(body), QByteArray("abcwxyz"));
    QVERIFY2(!response.chunked, "a chunked first reply must not make the second one chunked");
    QVERIFY(!response.lastChunk);
    QCOMPARE(response.contentLength, 4u);
    QCOMPARE(response.receivedLength, 4u);
    QCOMPARE(response.chunkRemaining, 0u);
    QVERIFY2(response.headers.count("X-First") == 0, "headers of the first reply must go");
    QVERIFY2(response.headers.count("Transfer-Encoding") == 0,
             "headers of the first reply must go");
    QCOMPARE(bytes(response.headers.at("Content-Length")), QByteArray("4"));
    QVERIFY(server.waitFinished(FinishWaitMs));
    QVERIFY(server.received(1).startsWith("GET /b HTTP/1.1\r\n"));
}

void tst_HTTPExchange::post_data()
{
    QTest::addColumn<QByteArray>("data");
    // post does not work out the length itself, so the row gives the header that the test adds to
    // the request. The peer relies on it to know how many bytes to read before it replies.
    QTest::addColumn<QByteArray>("contentLength"); // header to add, none when empty
    QTest::addColumn<S::Script>("reply");
    QTest::addColumn<QByteArray>("body");

    const std::string ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("empty data: only the header block")
        << QByteArray() << QByteArray()
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 2\r\n\r\nok"), S::silent()}
        << QByteArray("ok");
    QTest::newRow("data with its Content-Length")
        << QByteArray("a=1&b=2") << QByteArray("7")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 4\r\n\r\ndone"), S::silent()}
        << QByteArray("done");
    // A single send may take only part of this much data. The comparison in post shows that the
    // client goes on until all of it is out, in order and without repeats.
    QTest::newRow("100000 bytes of data")
        << bytes(pattern(100000, 4)) << QByteArray("100000")
        << S::Script{S::readRequest(), S::send(ok + "Content-Length: 0\r\n\r\n"), S::silent()}
        << QByteArray();
    // Unlike get, post takes no body from a chunked reply: the call still returns true and the
    // body stays empty.
    QTest::newRow("chunked reply without length is not read")
        << QByteArray("x") << QByteArray("1")
        << S::Script{S::readRequest(),
                     S::send(ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nno\r\n0\r\n\r\n"),
                     S::close()}
        << QByteArray();
    QTest::newRow("no reply at all") << QByteArray("x") << QByteArray("1")
                                     << S::Script{S::readRequest(), S::close()} << QByteArray();
}

void tst_HTTPExchange::post()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, contentLength);
    QFETCH(S::Script, reply);
    QFETCH(QByteArray, body);

    ScriptedHttpPeer server(reply);
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url("/cgi-bin/upload.cgi");
    if (!contentLength.isEmpty()) {
        request.headers["Content-Length"] = contentLength.toStdString();
    }
    std::string got;
    // True tells that the request went out, whatever came back.
    QVERIFY2(client.post(request, response, data.toStdString(), got), "post must send");
    QCOMPARE(bytes(got), body);
    QVERIFY2(server.waitFinished(FinishWaitMs), "post must close its connection");
    // The Content-Length the test added is part of the expected block too, because it is in the
    // request's headers. The data has to follow the block byte for byte, with nothing between or
    // after them.
    QCOMPARE(server.received(), bytes(expectedBlock(HTTP_POST, request)) + data);
}

void tst_HTTPExchange::threeStepGet()
{
    ScriptedHttpPeer server(S::Script{
        S::readRequest(), S::send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nX-Id: 7\r\n\r\nabc"),
        S::pause(20), S::send("def"), S::silent()});
    HTTPClient client(TestLimits);
    HTTPSession session(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url("/x");
    QVERIFY(client.startGet(session, response, request));
    // The header has been read when startGet returns; the body has not.
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(bytes(response.headers.at("X-Id")), QByteArray("7"));
    // The peer sends abc together with the header, so the client may already have received it. It
    // must not count as body until getData hands it over, and it must not get lost between the two
    // calls.
    QCOMPARE(response.receivedLength, 0u);

    std::string body;
    QVERIFY(client.getData(session, response, body));
    QCOMPARE(bytes(body), QByteArray("abcdef"));
    // The peer is silent by now, so this call has to see from the record that all six bytes were
    // delivered. Another read would wait for the idle limit, and another append would double the
    // body.
    QVERIFY2(client.getData(session, response, body), "a complete body stays complete");
    QCOMPARE(bytes(body), QByteArray("abcdef"));

    // A complete body does not close the connection in the three-step form. The session keeps its
    // socket until stopGet closes it and sets it back to -1.
    QVERIFY(session.socketFd != -1);
    client.stopGet(session);
    QCOMPARE(session.socketFd, -1);
    QVERIFY2(server.waitFinished(FinishWaitMs), "stopGet must close the connection");
}

void tst_HTTPExchange::threeStepPost()
{
    HTTPClient client(TestLimits);
    HTTPMultipart multipart;
    multipart.boundary = "b0undary";
    multipart.parts[1].headers["Content-Disposition"] = "form-data; name=\"a\"";
    multipart.parts[1].content = "1";
    std::string data;
    // The multipart text has to exist before startPost, because its size goes into the
    // Content-Length header. The boundary in the Content-Type header must be the one used here, or
    // a receiver could not split the parts.
    client.makeMultipartBody(multipart, data);

    ScriptedHttpPeer server(
        S::Script{S::readRequest(), S::send("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"),
                  S::silent()});
    HTTPSession session(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = server.url("/up");
    request.headers["Content-Type"] = "multipart/form-data; boundary=" + multipart.boundary;
    request.headers["Content-Length"] = std::to_string(data.size());
    QVERIFY(client.startPost(session, request));
    // The body in two pieces.
    QVERIFY(client.postData(session, data.substr(0, 10)));
    QVERIFY(client.postData(session, data.substr(10)));
    // An empty piece has to succeed and add nothing. The comparison of the received bytes at the
    // end would show anything it sent.
    QVERIFY(client.postData(session, std::string()));
    std::string body;
    // stopPost is where the reply is read: it fills the response and the body, then closes the
    // socket. Until then the calls only send.
    client.stopPost(session, response, body);
    QCOMPARE(session.socketFd, -1);
    QCOMPARE(response.statusCode, 201);
    QCOMPARE(bytes(body), QByteArray("ok"));
    QVERIFY(server.waitFinished(FinishWaitMs));
    QCOMPARE(server.received(), bytes(expectedBlock(HTTP_POST, request) + data));
}

void tst_HTTPExchange::closedPeerGivesNoSignal_data()
{
    QTest::addColumn<S::Script>("script");
    QTest::addColumn<int>("dataSize");

    // More than the sockets can hold, so that sending meets the closed peer.
    const int big = 32 * 1024 * 1024;
    // In this row the reset may reach the client while it still sends the header; in the next one
    // the header has been read whole, so the data meets the reset.
    QTest::newRow("reset at once") << S::Script{S::reset()} << big;
    QTest::newRow("reset after the header") << S::Script{S::readRequest(), S::reset()} << big;
}

void tst_HTTPExchange::closedPeerGivesNoSignal()
{
    QFETCH(S::Script, script);
    QFETCH(int, dataSize);

    ScriptedHttpPeer server(script);
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    // No Content-Length, so that the peer does not wait for the body first.
    request.url = server.url("/up");
    std::string body;
    // With SIGPIPE at its default action the process would end inside post.
    QVERIFY2(!client.post(request, response, std::string(size_t(dataSize), 'x'), body),
             "a send to a closed peer must fail");
    QVERIFY(server.waitFinished(FinishWaitMs));
}

void tst_HTTPExchange::refusedTargetMakesNoConnection_data()
{
    QTest::addColumn<QString>("url"); // %1 is the listening port

    // On Linux a connection to address 0 reaches the local host, so without a refusal this URL
    // would arrive at the listening peer. The short form in the next row is another spelling of
    // the same address and has to be caught as well.
    QTest::newRow("address 0") << "http://0.0.0.0:%1/x";
    QTest::newRow("address 0, short") << "http://0:%1/x";
    QTest::newRow("malformed address") << "http://127.0.0.256:%1/x";
    QTest::newRow("empty host") << "http://:%1/x";
    QTest::newRow("secure scheme") << "https://127.0.0.1:%1/x";
    // If the line break went into the request line as it stands, the text after it would become a
    // header field of its own.
    QTest::newRow("line break in the URL") << "http://127.0.0.1:%1/a\r\nX: 1";
}

void tst_HTTPExchange::refusedTargetMakesNoConnection()
{
    QFETCH(QString, url);

    // The peer really listens, so a connection made by mistake would succeed and be seen. Its
    // script is not meant to run, which is why there is no wait for it to finish.
    ScriptedHttpPeer server(S::Script{S::readRequest(), S::silent()});
    const std::string target = url.arg(server.port()).toStdString();
    HTTPClient client(TestLimits);
    HTTPResponse response;
    std::string body;

    HTTPRequest request;
    request.url = target;
    QVERIFY2(!client.get(request, response, body), "get must refuse the target");
    QVERIFY2(response.failure == HTTPResponse::Failure::NoConnection,
             "a refused target is told as no connection");

    HTTPSession session(TestLimits);
    HTTPRequest again;
    again.url = target;
    QVERIFY2(!client.startGet(session, response, again), "startGet must refuse the target");
    QVERIFY2(session.socketFd == -1, "not even a socket may be made");

    HTTPRequest direct;
    direct.url = target;
    // Some targets are refused while the URL is parsed, others only when the host is turned into
    // an address. For those that parse, sendHeader is called directly to show that it refuses the
    // host itself and does not rely on startGet.
    if (client.parseUrl(direct)) {
        HTTP_REQ_TYPE type = HTTP_GET;
        QVERIFY2(!client.sendHeader(type, session, direct), "sendHeader must refuse the host");
        QVERIFY2(session.socketFd == -1, "not even a socket may be made");
    }
    // Checked last, so that it covers all the attempts above: get, startGet and sendHeader.
    QVERIFY2(!server.connectionSeen(), "no connection may be attempted");
}

// Gives the tests a QCoreApplication without any GUI, so they run without a display. The moc file
// is included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_HTTPExchange)
#include "tst_httpexchange.moc"
