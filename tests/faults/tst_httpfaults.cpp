#include "BenchCamera.h"
#include "CameraFaults.h"
#include "HTTPClient.h"
#include "ScriptedBody.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

namespace {

// Short limits, so that the stalled and silent camera cases end soon.
constexpr int TestConnectLimitMs = 2000;
constexpr int TestIdleLimitMs = 1000;
const HTTPSession::Limits TestLimits{TestConnectLimitMs, TestIdleLimitMs};
constexpr int RecordingBytes = 200 * 1000;
const QByteArray Recording = "20261218_101530.MP4";

} // namespace

// HTTPClient::get, as the window calls it for every camera request, against
// the bench camera in each of its fault modes; after each fault a request to a
// sound camera must work again.
class tst_HTTPFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void faults_data();
    void faults();

private:
    std::string url(const QByteArray& path) const;

    BenchCamera camera;
    QByteArray recording;
};

void tst_HTTPFaults::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    const QString card = QDir::homePath() + "/card";
    QVERIFY(QDir().mkpath(card));
    recording = ScriptedBody::pattern(RecordingBytes);
    QVERIFY2(TestEnvironment::writeFile(card + "/" + Recording, recording),
             "the card's recording must be written");
    QVERIFY2(camera.start(card), qPrintable(camera.error()));
}

std::string tst_HTTPFaults::url(const QByteArray& path) const
{
    return ("http://127.0.0.1:" + QByteArray::number(camera.port()) + path).toStdString();
}

void tst_HTTPFaults::faults_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("outcome");
    const QList<CameraFaults::Fault> faults = CameraFaults::all();
    QVERIFY2(!faults.isEmpty(), "no camera faults listed in tools/benchsim/camera_faults.txt");
    for (const CameraFaults::Fault& fault : faults) {
        QTest::newRow(fault.name.constData()) << fault.name << int(fault.outcome);
    }
}

void tst_HTTPFaults::faults()
{
    QFETCH(QByteArray, fault);
    QFETCH(int, outcome);
    // A complete reply is a successful get whatever its status; only a whole
    // reply carries the file.
    const bool ok = outcome != CameraFaults::Broken;
    const bool whole = outcome == CameraFaults::Whole;

    QVERIFY2(camera.command("camera-fault " + fault), "the simulator did not take the fault");
    HTTPClient client(TestLimits);
    HTTPRequest request;
    HTTPResponse response;
    request.url = url("/sd/DCIM/100PELAG/" + Recording);
    std::string body;
    QElapsedTimer clock;
    clock.start();
    const bool result = client.get(request, response, body);
    const qint64 took = clock.elapsed();
    QVERIFY2(result == ok,
             ok ? "a complete reply was refused" : "a broken reply counted as success");
    if (whole) {
        QVERIFY2(QByteArray::fromStdString(body) == recording, "the body differs from the file");
    } else {
        QVERIFY2(body.size() < size_t(recording.size()) ||
                     QByteArray::fromStdString(body) != recording,
                 "a reply without the file still delivered it");
    }
    // Never held longer than the idle limit after the last byte (plus slack
    // for a loaded machine), whatever the camera does.
    QVERIFY2(took < HTTPSession::DefaultIdleTimeoutMs,
             qPrintable(QStringLiteral("get held the caller for %1 ms").arg(took)));

    // The next request to a sound camera works, with the same records.
    QVERIFY2(camera.command("camera-fault none"), "the simulator did not take camera-fault none");
    request.url = url("/cgi-bin/hi3510/getfilecount.cgi?");
    std::string count;
    QVERIFY2(client.get(request, response, count), "the request after the fault failed");
    QCOMPARE(QByteArray::fromStdString(count), QByteArray("var count=\"1\";\r\n"));
}

QTEST_GUILESS_MAIN(tst_HTTPFaults)
#include "tst_httpfaults.moc"
