/*
 * Starts a python3 child process once for the whole run, reads the port it chose from its standard
 * output, and then fetches one URL per data row with a fresh client. The port and the sample bytes
 * are set in initTestCase() and read by get(), so the start-up has to succeed before a row can
 * mean anything.
 */
#include "HTTPClient.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The client against an HTTP server that is not ours: python3's http.server
// module on loopback, serving a folder with one file of a few megabytes.

static constexpr int ServerStartMs = 15000;
// The extra 517 bytes keep the size off a multiple of 1024: 3145728 + 517 = 3146245.
static constexpr int SampleSize = 3 * 1024 * 1024 + 517;

class tst_HTTPReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void get_data();
    void get();

private:
    // Declared before the process, so it is destroyed after it: the folder is not removed while
    // the server still runs.
    QTemporaryDir folder;
    QProcess server;
    QByteArray serverOutput;
    int port = 0;
    QByteArray sample;
};

void tst_HTTPReal::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY(folder.isValid());

    sample.resize(SampleSize);
    // A fixed seed gives the same bytes on each run. The state wraps at 32 bits, and the top byte
    // is taken because the low bits of such a generator repeat quickly.
    quint32 state = 12345;
    for (int i = 0; i < sample.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        sample[i] = char(state >> 24);
    }
    QFile file(folder.filePath("20260101_120000.MP4"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(sample), qint64(sample.size()));
    // Closing flushes the buffered tail to disk before the server can read the file.
    file.close();

    // -u: the "Serving HTTP on ... port N" line must not wait in a buffer.
    connect(&server, &QProcess::readyReadStandardOutput, this,
            [this] { serverOutput += server.readAllStandardOutput(); });
    // http.server logs its requests to standard error; kept apart, they cannot mix into the text
    // searched for the port.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, which is why it must be read back below.
    server.start("python3", {"-u", "-m", "http.server", "--bind", "127.0.0.1", "0", "--directory",
                             folder.path()});
    QVERIFY2(server.waitForStarted(), "python3 could not be started");

    const QRegularExpression serving(R"(Serving HTTP on 127\.0\.0\.1 port (\d+))");
    // The retry loop runs the event loop, without which the lambda above would not collect any
    // output.
    QTRY_VERIFY2_WITH_TIMEOUT(serving.match(QString::fromUtf8(serverOutput)).hasMatch(),
                              "http.server did not report its port", ServerStartMs);
    port = serving.match(QString::fromUtf8(serverOutput)).captured(1).toInt();
    QVERIFY2(port > 0 && port < 65536, "bad port in the server's line");
}

void tst_HTTPReal::cleanupTestCase()
{
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished();
    }
}

void tst_HTTPReal::get_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("wholeSample");

    QTest::newRow("file of a few MB") << "/20260101_120000.MP4" << 200 << true;
    QTest::newRow("missing file: 404 with a body") << "/missing.MP4" << 404 << false;
}

void tst_HTTPReal::get()
{
    QFETCH(QString, path);
    QFETCH(bool, wholeSample);

    HTTPClient client;
    HTTPRequest request;
    HTTPResponse response;
    request.url = QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path).toStdString();
    std::string body;
    QVERIFY2(client.get(request, response, body), "the whole reply should have been read");
    QTEST(int(response.statusCode), "status");
    // A reply cut short would leave the received count below the announced length.
    QCOMPARE(response.receivedLength, response.contentLength);
    QCOMPARE(qint64(body.size()), qint64(response.contentLength));
    if (wholeSample) {
        QVERIFY2(QByteArray::fromStdString(body) == sample, "body differs from the file");
    } else {
        QVERIFY2(!body.empty(), "the error reply has a body");
    }
}

QTEST_GUILESS_MAIN(tst_HTTPReal)
#include "tst_httpreal.moc"
