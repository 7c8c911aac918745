/*
 * Feeds the client fixed text and compares what it leaves in its records and output strings, byte
 * for byte. Each pair of a _data() function and its test works as a table: the row supplies the
 * input and expected result, and the test builds a new client, makes the call and compares.
 * Outputs are filled with marker text beforehand, so a row can tell a value that was left alone
 * from one that was set, and appending from assigning. The host lookup test alone depends on the
 * machine, through its hosts file.
 */
#include "HTTPClient.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <fstream>
#include <regex>

#include <arpa/inet.h>

// The text-only side of the client: records, URL splitting, host resolution,
// header lines and the blocks it writes. No socket is opened here.

class tst_HTTPRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void parseUrl_data();
    void parseUrl();
    void hostToLong_data();
    void hostToLong();
    void hostToLongLooksUpNames();
    void parseLine_data();
    void parseLine();
    void makeHeader_data();
    void makeHeader();
    void makeMultipartBody_data();
    void makeMultipartBody();
};

using Fields = QMap<QByteArray, QByteArray>;

// Converts by length and not up to a terminator, so a NUL inside the text survives and takes part
// in the comparison.
static QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

void tst_HTTPRecords::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_HTTPRecords::defaults()
{
    // Const without an initialiser compiles only while the record has a constructor of its own or
    // gives its plain members default values.
    const HTTPRequest request;
    QCOMPARE(bytes(request.version), QByteArray("HTTP/1.1"));
    QVERIFY(request.url.empty() && request.host.empty());
    QCOMPARE(int(request.port), 80);
    QCOMPARE(bytes(request.path), QByteArray("/"));
    QStringList names;
    // The names are collected in the order the container yields them, so the comparison below
    // fixes the order as well as the content.
    for (const auto& [name, value] : request.headers) {
        names << QString::fromStdString(name + "=" + value);
    }
    QCOMPARE(names, (QStringList{"Accept=*/*", "Accept-Language=zh-CN", "Connection=Keep-Alive",
                                 "User-Agent=SDK C++ http client"}));

    // A fresh response must start from zero: the counters and chunk flags describe progress in
    // reading a reply, and none has been read yet.
    const HTTPResponse response;
    QCOMPARE(response.statusCode, 0);
    QVERIFY(!response.chunked && !response.lastChunk);
    QCOMPARE(response.contentLength, 0u);
    QCOMPARE(response.receivedLength, 0u);
    QCOMPARE(response.chunkRemaining, 0u);
    QVERIFY(response.headers.empty());
}

void tst_HTTPRecords::parseUrl_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<int>("startPort");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("path");

    // Before every row: host "before", path "/before", port startPort.
    const QByteArray before = "before";
    const QByteArray beforePath = "/before";

    QTest::newRow("file-count request")
        << QByteArray("http://127.0.0.1/cgi-bin/hi3510/getfilecount.cgi?") << 80 << true
        << QByteArray("127.0.0.1") << 80 << QByteArray("/cgi-bin/hi3510/getfilecount.cgi?");
    QTest::newRow("port 8080 and path")
        << QByteArray("http://127.0.0.1:8080/a/b?c=d") << 80 << true << QByteArray("127.0.0.1")
        << 8080 << QByteArray("/a/b?c=d");
    // A URL without a port does not reset the field to 80. The 8080 set before the call is still
    // there afterwards, so a request that is used again carries its old port along.
    QTest::newRow("no port keeps the earlier one")
        << QByteArray("http://127.0.0.1/x") << 8080 << true << QByteArray("127.0.0.1") << 8080
        << QByteArray("/x");
    // Without a port, a colon further back in the URL makes the call fail, and host, port and path
    // keep their earlier values. The next row has the same query behind a real port and is
    // accepted.
    QTest::newRow("colon in the query without port")
        << QByteArray("http://127.0.0.1/a?t=1:2") << 80 << false << before << 80 << beforePath;
    QTest::newRow("colon in the query with port")
        << QByteArray("http://127.0.0.1:81/a?t=1:2") << 80 << true << QByteArray("127.0.0.1") << 81
        << QByteArray("/a?t=1:2");
    QTest::newRow("secure scheme")
        << QByteArray("https://127.0.0.1/") << 80 << false << before << 80 << beforePath;
    // The scheme is matched by case and only at the very start, as this row and the next one show.
    QTest::newRow("scheme in capitals")
        << QByteArray("HTTP://127.0.0.1/") << 80 << false << before << 80 << beforePath;
    QTest::newRow("scheme not at the start")
        << QByteArray(" http://127.0.0.1/") << 80 << false << before << 80 << beforePath;
    QTest::newRow("scheme alone") << QByteArray("http://") << 80 << false << before << 80
                                  << beforePath;
    // With no slash after the host there is no path to take, so the request keeps the one it had,
    // here "/before", and the call still succeeds.
    QTest::newRow("one-letter host")
        << QByteArray("http://h") << 80 << true << QByteArray("h") << 80 << beforePath;
    QTest::newRow("port only, no path") << QByteArray("http://127.0.0.1:8081") << 80 << true
                                        << QByteArray("127.0.0.1") << 8081 << beforePath;
    // The port field has 16 bits: 70000 - 65536 = 4464. The call reports success all the same.
    QTest::newRow("port 70000 keeps its low 16 bits")
        << QByteArray("http://127.0.0.1:70000/") << 80 << true << QByteArray("127.0.0.1") << 4464
        << QByteArray("/");
    // Text that is not a number gives port 0, not a failure and not the earlier 80.
    QTest::newRow("port without digits") << QByteArray("http://127.0.0.1:abc/") << 80 << true
                                         << QByteArray("127.0.0.1") << 0 << QByteArray("/");
    // The host runs up to the first slash or port colon. With neither present, the query becomes
    // part of the host.
    QTest::newRow("query without slash stays in host")
        << QByteArray("http://127.0.0.1?x=1") << 80 << true << QByteArray("127.0.0.1?x=1") << 80
        << beforePath;
    // An empty host is accepted and overwrites "before"; a caller that needs a host has to check
    // for it separately.
    QTest::newRow("empty host") << QByteArray("http:///x") << 80 << true << QByteArray() << 80
                                << QByteArray("/x");
    // A line break or NUL would forge or cut lines of the request.
    QTest::newRow("CR LF in the path") << QByteArray("http://127.0.0.1/a.MP4\r\nX-Injected: 1")
                                       << 80 << false << before << 80 << beforePath;
    QTest::newRow("bare LF in the path")
        << QByteArray("http://127.0.0.1/a\nb") << 80 << false << before << 80 << beforePath;
    // The length 20 is given because the literal holds a NUL. Without it the array would end after
    // "/a" and the row would test an ordinary URL.
    QTest::newRow("NUL in the path")
        << QByteArray("http://127.0.0.1/a\0b", 20) << 80 << false << before << 80 << beforePath;
}

void tst_HTTPRecords::parseUrl()
{
    QFETCH(QByteArray, url);
    QFETCH(int, startPort);

    HTTPClient client;
    HTTPRequest request;
    request.url = url.toStdString();
    // Marker values: a refused URL must leave all three fields as they are here, which shows that
    // nothing is stored before the URL has been accepted.
    request.host = "before";
    request.path = "/before";
    request.port = quint16(startPort);

    // This line makes the call; the comparisons below read what it left in the request, so it has
    // to come first.
    QTEST(client.parseUrl(request), "ok");
    QTEST(bytes(request.host), "host");
    QTEST(int(request.port), "port");
    QTEST(bytes(request.path), "path");
    QCOMPARE(bytes(request.url), url); // the URL itself is left alone
}

void tst_HTTPRecords::hostToLong_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<quint32>("address"); // host byte order

    QTest::newRow("dotted") << QByteArray("127.0.0.1") << quint32(0x7F000001);
    QTest::newRow("other loopback") << QByteArray("127.1.2.3") << quint32(0x7F010203);
    // In the short form the last number fills all remaining bytes, so 127.1 is 127.0.0.1.
    QTest::newRow("short form") << QByteArray("127.1") << quint32(0x7F000001);
    // Zero is a valid result and must stay distinct from INADDR_NONE, which has all bits set and
    // reports failure.
    QTest::newRow("all zero") << QByteArray("0.0.0.0") << quint32(0);
    QTest::newRow("empty") << QByteArray() << quint32(INADDR_NONE);
    QTest::newRow("octet over 255") << QByteArray("127.0.0.256") << quint32(INADDR_NONE);
    QTest::newRow("five octets") << QByteArray("127.0.0.1.5") << quint32(INADDR_NONE);
    QTest::newRow("blank inside") << QByteArray("127.0. 0.1") << quint32(INADDR_NONE);
}

void tst_HTTPRecords::hostToLong()
{
    QFETCH(QByteArray, host);
    QFETCH(quint32, address);
    HTTPClient client;
    const unsigned int result = client.hostToLong(host.toStdString());
    // The client returns network byte order while the table holds host order, so the expected
    // value is converted. INADDR_NONE reads the same in both orders, which lets the failure rows
    // use the same comparison.
    QVERIFY2(result == htonl(address),
             qPrintable(
                 QStringLiteral("got %1 in network order").arg(ntohl(result), 8, 16, QChar('0'))));
}

// A name is looked up. Only a name from the hosts file is used: the resolver of
// this machine is not on loopback, so an unknown name is never asked for.
void tst_HTTPRecords::hostToLongLooksUpNames()
{
    std::ifstream hosts("/etc/hosts");
    const std::regex entry(R"(^\s*127\.0\.0\.1\s+(.*\s)?localhost(\s|$))");
    bool listed = false;
    for (std::string line; std::getline(hosts, line);) {
        listed = listed || std::regex_search(line, entry);
    }
    if (!listed) {
        // Skipping returns from the function, so the lookup below is reached only when the hosts
        // file can answer it.
        QSKIP("/etc/hosts has no 127.0.0.1 line for localhost");
    }
    HTTPClient client;
    // INADDR_LOOPBACK is defined in host byte order and needs converting before it can be compared
    // with the result.
    QCOMPARE(client.hostToLong("localhost"), htonl(INADDR_LOOPBACK));
}

void tst_HTTPRecords::parseLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("Content-Length") << QByteArray("Content-Length: 120\r\n")
                                    << QByteArray("Content-Length") << QByteArray("120");
    // The status line goes through the same splitter as the headers. It is cut at its first blank,
    // so the status code and reason arrive together as the value "200 OK".
    QTest::newRow("status line") << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("HTTP/1.1")
                                 << QByteArray("200 OK");
    // With nothing to split at, both outputs stay empty; the text is not handed back as a name.
    // The same holds for a colon that no blank follows, further down.
    QTest::newRow("status line without blank")
        << QByteArray("HTTP/1.1\r\n") << QByteArray() << QByteArray();
    // Only the first separator splits, so a later ": " stays in the value.
    QTest::newRow("separator in the value")
        << QByteArray("X-Note: a: b\r\n") << QByteArray("X-Note") << QByteArray("a: b");
    QTest::newRow("only CR LF") << QByteArray("\r\n") << QByteArray() << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("colon without blank")
        << QByteArray("Name:value\r\n") << QByteArray() << QByteArray();
    QTest::newRow("bare line feed")
        << QByteArray("Host: x\n") << QByteArray("Host") << QByteArray("x");
    QTest::newRow("CR LF stripped at both ends")
        << QByteArray("\r\nHost: x\r\n") << QByteArray("Host") << QByteArray("x");
    // Only line-end characters are stripped. A leading blank stays in the name, and a lookup for
    // "Host" would not find " Host".
    QTest::newRow("blanks and tabs stay")
        << QByteArray(" Host: x \t\r\n") << QByteArray(" Host") << QByteArray("x \t");
    // The explicit length of 11 carries the NUL and what follows it into the input; the expected
    // value stops in front of the NUL.
    QTest::newRow("ends at NUL") << QByteArray("Host: a\0b\r\n", 11) << QByteArray("Host")
                                 << QByteArray("a");
}

void tst_HTTPRecords::parseLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);

    HTTPClient client;
    // Starting text that is not empty shows whether the call appends. A caller that reuses its
    // strings for several lines has to clear them in between.
    std::string gotName = "N:";
    std::string gotValue = "V:";
    client.parseLine(line.toStdString(), gotName, gotValue);
    QCOMPARE(bytes(gotName), "N:" + name); // appended, not assigned
    QCOMPARE(bytes(gotValue), "V:" + value);
}

void tst_HTTPRecords::makeHeader_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<Fields>("set");
    QTest::addColumn<QByteArray>("block");

    // The default headers in the order they are written, with the empty line that ends the block.
    // Rows put their own request line and Host line in front.
    const QByteArray defaults = "Accept: */*\r\n"
                                "Accept-Language: zh-CN\r\n"
                                "Connection: Keep-Alive\r\n"
                                "User-Agent: SDK C++ http client\r\n"
                                "\r\n";

    QTest::newRow("file-count request, seven lines")
        << QByteArray("http://127.0.0.1/cgi-bin/hi3510/getfilecount.cgi?") << int(HTTP_GET)
        << Fields()
        << QByteArray("GET /cgi-bin/hi3510/getfilecount.cgi? HTTP/1.1\r\n"
                      "Host: 127.0.0.1\r\n"
                      "Accept: */*\r\n"
                      "Accept-Language: zh-CN\r\n"
                      "Connection: Keep-Alive\r\n"
                      "User-Agent: SDK C++ http client\r\n"
                      "\r\n");
    QTest::newRow("port 8080 in Host")
        << QByteArray("http://127.0.0.1:8080/x") << int(HTTP_GET) << Fields()
        << "GET /x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n" + defaults;
    // Host leaves out port 80 even when the URL names it, while 8080 in the row above is written.
    QTest::newRow("port 80 named, not in Host")
        << QByteArray("http://127.0.0.1:80/x") << int(HTTP_GET) << Fields()
        << "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + defaults;
    // A type that stands for no method leaves the method empty but still produces a block, so the
    // request line begins with a blank. The caller gets no error from this.
    QTest::newRow("type 0: no method") << QByteArray("http://127.0.0.1/x") << 0 << Fields()
                                       << " /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + defaults;
    QTest::newRow("type 5: no method") << QByteArray("http://127.0.0.1/x") << 5 << Fields()
                                       << " /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + defaults;
    QTest::newRow("POST") << QByteArray("http://127.0.0.1/x") << int(HTTP_POST) << Fields()
                          << "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + defaults;
    QTest::newRow("PUT") << QByteArray("http://127.0.0.1/x") << int(HTTP_PUT) << Fields()
                         << "PUT /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + defaults;
    QTest::newRow("DELETE") << QByteArray("http://127.0.0.1/x") << int(HTTP_DELETE) << Fields()
                            << "DELETE /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + defaults;
    // chopped(2) takes off the closing empty line so that one more header fits, and the added text
    // brings it back. Names are compared by case: "accept" is a second entry beside "Accept", and
    // it sorts last because lower-case letters come after capitals in byte order.
    QTest::newRow("lower-case accept comes last")
        << QByteArray("http://127.0.0.1/x") << int(HTTP_GET) << Fields{{"accept", "text/plain"}}
        << "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n" + defaults.chopped(2) +
               "accept: text/plain\r\n\r\n";
    // The added fields land between Connection and User-Agent, since "Conn" sorts before "Cont".
    // Their position does not depend on when they were added.
    QTest::newRow("added names in byte order")
        << QByteArray("http://127.0.0.1/x") << int(HTTP_POST)
        << Fields{{"Content-Length", "3"}, {"Content-Type", "text/plain"}}
        << QByteArray("POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Accept: */*\r\n"
                      "Accept-Language: zh-CN\r\n"
                      "Connection: Keep-Alive\r\n"
                      "Content-Length: 3\r\n"
                      "Content-Type: text/plain\r\n"
                      "User-Agent: SDK C++ http client\r\n"
                      "\r\n");
    QTest::newRow("replaced value keeps its place")
        << QByteArray("http://127.0.0.1/x") << int(HTTP_GET) << Fields{{"Connection", "close"}}
        << QByteArray("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Accept: */*\r\n"
                      "Accept-Language: zh-CN\r\n"
                      "Connection: close\r\n"
                      "User-Agent: SDK C++ http client\r\n"
                      "\r\n");
}

void tst_HTTPRecords::makeHeader()
{
    QFETCH(QByteArray, url);
    QFETCH(int, type);
    QFETCH(Fields, set);
    QFETCH(QByteArray, block);

    HTTPClient client;
    HTTPRequest request;
    request.url = url.toStdString();
    // The URL is split first, so that host, port and path hold the row's values when the block is
    // written.
    QVERIFY(client.parseUrl(request));
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        // Assigning through the index replaces the value of a name that exists and adds one that
        // does not; both kinds of row rely on this.
        request.headers[it.key().toStdString()] = it.value().toStdString();
    }
    // The cast lets a row pass numbers outside the named methods, such as 0 and 5.
    HTTP_REQ_TYPE method = static_cast<HTTP_REQ_TYPE>(type);
    std::string out = "earlier|";
    client.makeHeader(method, request, out);
    QCOMPARE(bytes(out), "earlier|" + block); // appended, not assigned
}

using Parts = QList<QPair<qint64, QByteArray>>;

void tst_HTTPRecords::makeMultipartBody_data()
{
    QTest::addColumn<Parts>("parts"); // key and content; each part gets one disposition line
    QTest::addColumn<QByteArray>("body");

    // Even an empty body gets the closing delimiter, with the line break that belongs in front of
    // it.
    QTest::newRow("no parts") << Parts() << QByteArray("\r\n--XyZ--\r\n");
    // The line break before the closing delimiter is part of the delimiter and not of the content,
    // so "abc" is sent as exactly three bytes.
    QTest::newRow("one part") << Parts{{7, "abc"}}
                              << QByteArray("--XyZ\r\n"
                                            "Content-Disposition: form-data; name=\"p7\"\r\n"
                                            "\r\n"
                                            "abc"
                                            "\r\n--XyZ--\r\n");
    // Keys added out of order are written in ascending order; content is raw.
    const QByteArray raw("x\r\n\0y", 5);
    // The content holds a line break and a NUL of its own and must come through unchanged. The key
    // -2 was added second but is written first.
    QTest::newRow("two parts") << Parts{{5, raw}, {-2, "first"}}
                               << QByteArray("--XyZ\r\n"
                                             "Content-Disposition: form-data; name=\"p-2\"\r\n"
                                             "\r\n"
                                             "first"
                                             "\r\n--XyZ\r\n"
                                             "Content-Disposition: form-data; name=\"p5\"\r\n"
                                             "\r\n") +
                                      raw + "\r\n--XyZ--\r\n";
}

void tst_HTTPRecords::makeMultipartBody()
{
    QFETCH(Parts, parts);
    QFETCH(QByteArray, body);

    HTTPClient client;
    HTTPMultipart multipart;
    // A fixed boundary makes the whole output predictable, so it can be compared as one string.
    multipart.boundary = "XyZ";
    for (const auto& [key, content] : parts) {
        HTTPMultipartItem& item = multipart.parts[key];
        // The key appears in the header text only because the test puts it there; it makes the
        // order of the parts visible in the output.
        item.headers["Content-Disposition"] = "form-data; name=\"p" + std::to_string(key) + "\"";
        item.content = content.toStdString();
    }
    std::string out = "earlier|";
    client.makeMultipartBody(multipart, out);
    QCOMPARE(bytes(out), "earlier|" + body);
}

QTEST_GUILESS_MAIN(tst_HTTPRecords)
#include "tst_httprecords.moc"
