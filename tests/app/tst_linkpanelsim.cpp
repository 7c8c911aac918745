#include "BenchVehicle.h"
#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkTestHost.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// A heartbeat comes every second; connecting and the first frames are quick.
constexpr int LinkWaitMs = 5000;
// The control thread's receive waits about one tick, then tests the count.
constexpr int LossWaitMs = 3000;
constexpr int MissedHeartbeatLimit = 6;

const QStringList DefaultVersionTexts{"v2", "v3", "v1", "v2", "v5"};

} // namespace

// The whole link as a person sees it: the window against the bench
// simulator's control and ground hosts.
class tst_LinkPanelSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void linkGoesRedAndGreenWithTheHeartbeats();

private:
    void command(const QString& text);

    BenchVehicle sim;
};

void tst_LinkPanelSim::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();

    const QString fault = sim.start();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // Before the first window: the settings are read once.
    TestEnvironment::Peers peers;
    peers.controlPort = sim.controlPort();
    peers.groundPort = sim.groundPort();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_LinkPanelSim::cleanupTestCase()
{
    QVERIFY2(sim.quit(), "the simulator must end on quit with status 0");
}

void tst_LinkPanelSim::command(const QString& text)
{
    QVERIFY2(sim.command(text, LinkWaitMs), qPrintable("the simulator must confirm " + text));
}

void tst_LinkPanelSim::linkGoesRedAndGreenWithTheHeartbeats()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* statusField = window.findChild<QLineEdit*>("lineEditLinkKELPY");
    QVERIFY(statusField);
    const auto status = [statusField] {
        return statusField->text() + QLatin1Char(' ') + statusField->styleSheet();
    };
    const QString green =
        QStringLiteral("Link Success! border:1px;background:transparent;color:green");
    const QString red = QStringLiteral("Link Fail! border:1px;background:transparent;color:red");
    const auto versions = [&window] {
        QStringList texts;
        for (const char* name : {"lineEditHardType", "lineEditHardVer", "lineEditSoftVer",
                                 "lineEditProtocolVer", "lineEditBootVer"}) {
            texts << window.findChild<QLineEdit*>(name)->text();
        }
        return texts;
    };

    const int linkFrom = sim.lines().size();
    QTest::mouseClick(window.findChild<QPushButton*>("pushButtonLinkKELPY"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(status(), green, LinkWaitMs);
    // The version frame comes before the first heartbeat, while the window
    // already holds the link for up.
    QTRY_COMPARE_WITH_TIMEOUT(versions(), DefaultVersionTexts, LinkWaitMs);
    QVERIFY2(sim.waitForLine(SimControlReplyLine, linkFrom, LinkWaitMs),
             "the control link answers the simulator's heartbeats");
    QVERIFY2(sim.waitForLine(SimGroundReplyLine, linkFrom, LinkWaitMs),
             "the ground link answers the simulator's heartbeats");
    QCOMPARE(status(), green);

    auto* controlThread = window.findChild<ControlClientThread*>();
    QVERIFY(controlThread);
    command(QStringLiteral("heartbeats off"));
    // Every heartbeat already sent is answered before the ticks are driven.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return sim.lines().mid(linkFrom).count(SimSentHeartbeatLine) ==
                   sim.lines().mid(linkFrom).count(SimControlReplyLine);
        },
        LinkWaitMs));
    QCOMPARE(status(), green);
    const int lossFrom = sim.lines().size();
    // The supervision ticks, faster than the timer gives them.
    for (int i = 0; i < MissedHeartbeatLimit; ++i) {
        QVERIFY(QMetaObject::invokeMethod(controlThread, "heartBeatTimer", Qt::DirectConnection));
    }
    QTRY_COMPARE_WITH_TIMEOUT(status(), red, LossWaitMs);
    QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("heartBeat is ")) >= 0,
             "the control link ends on the missed heartbeats");
    QCOMPARE(versions(), DefaultVersionTexts);
    QVERIFY2(sim.waitForLine(QStringLiteral("control: connection closed"), lossFrom, LinkWaitMs),
             "the simulator sees the control link close");

    command(QStringLiteral("heartbeats on"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), green, LinkWaitMs);
    QCOMPARE(versions(), DefaultVersionTexts);
    QCOMPARE(window.findChildren<ControlClientThread*>().size(), 1);
    QCOMPARE(window.findChildren<GroundClientThread*>().size(), 1);
}

QTEST_MAIN(tst_LinkPanelSim)
#include "tst_linkpanelsim.moc"
