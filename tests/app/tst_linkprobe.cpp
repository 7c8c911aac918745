#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "HangingPort.h"
#include "LinkProbeThread.h"
#include "LinkTestHost.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The Link Device click while its probes wait: the ground host's port takes
// connection attempts but never completes them (a host that is switched
// off), the control host answers.
class tst_LinkProbe : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowStaysLiveWhileProbing();
    void secondClickWhileProbingIsIgnored();
    void closingDuringProbeIsPrompt();

private:
    void click();
    bool probing() const;
    QString status() const;

    HangingPort ground;
    ScriptedHost control;
    MainWindow* window = nullptr;
};

namespace {
// The ground host's probe gives up after this long.
constexpr int ProbeTimeoutMs = 1000;
constexpr int ResultWaitMs = 5000;
// The window's thread has other work while the probe waits.
constexpr int TimerDuringProbeMs = 20;
// Lets the control host's server notice a connection, had one been made.
constexpr int AbsentConnectionWaitMs = 300;
const QString LinkFail = QStringLiteral("Link Fail!");
const QString RedStyle = QStringLiteral("border:1px;background:transparent;color:red");
} // namespace

void tst_LinkProbe::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    LogCapture::install();
    QVERIFY2(ground.open(), "no loopback port where connection attempts hang");
    QVERIFY2(control.listen(), "the scripted control host needs a loopback port");
    TestEnvironment::Peers peers;
    peers.groundPort = ground.port();
    peers.controlPort = control.port();
    TestEnvironment::writeLoopbackSettings(peers);
}

void tst_LinkProbe::init()
{
    LogCapture::clear();
    window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_LinkProbe::cleanup()
{
    delete window;
    window = nullptr;
    control.dropAll();
}

void tst_LinkProbe::click()
{
    auto* button = window->findChild<QPushButton*>("pushButtonLinkKELPY");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

bool tst_LinkProbe::probing() const
{
    return window->findChild<LinkProbeThread*>() != nullptr;
}

QString tst_LinkProbe::status() const
{
    return window->findChild<QLineEdit*>("lineEditLinkKELPY")->text();
}

void tst_LinkProbe::windowStaysLiveWhileProbing()
{
    bool probeRanDuringTimer = false;
    QTimer::singleShot(TimerDuringProbeMs, this, [&] { probeRanDuringTimer = probing(); });
    click();
    QVERIFY2(probing(), "the click returned before its probe ended");
    QVERIFY2(status().isEmpty(), "no result can be shown while the ground host is probed");

    QTRY_COMPARE_WITH_TIMEOUT(status(), LinkFail, ResultWaitMs);
    QVERIFY2(probeRanDuringTimer, "the window's timer did not run while the probe waited");
    QCOMPARE(window->findChild<QLineEdit*>("lineEditLinkKELPY")->styleSheet(), RedStyle);
    QVERIFY2(!probing(), "the probe is gone once its result is shown");
    QCOMPARE(window->findChildren<ControlClientThread*>().size(), 0);
    QCOMPARE(window->findChildren<GroundClientThread*>().size(), 0);
    QVERIFY2(!control.waitForConnection(AbsentConnectionWaitMs),
             "the control host is not probed when the ground host does not answer");
}

void tst_LinkProbe::secondClickWhileProbingIsIgnored()
{
    click();
    QVERIFY(probing());
    click();
    click();
    QCOMPARE(window->findChildren<LinkProbeThread*>().size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(status(), LinkFail, ResultWaitMs);
    // A probe started by a later click would still be waiting now.
    QVERIFY2(!probing(), "a click during the probe started a second one");

    // Once the result is shown, a click probes again.
    click();
    QVERIFY2(probing(), "a click after the result must probe again");
    QTRY_VERIFY_WITH_TIMEOUT(!probing(), ResultWaitMs);
    QCOMPARE(status(), LinkFail);
}

void tst_LinkProbe::closingDuringProbeIsPrompt()
{
    click();
    QVERIFY(probing());
    QElapsedTimer clock;
    clock.start();
    delete window;
    window = nullptr;
    const qint64 took = clock.elapsed();
    QVERIFY2(took < ProbeTimeoutMs / 2,
             qPrintable(QStringLiteral("closing waited %1 ms for the probe").arg(took)));
    QVERIFY2(LogCapture::indexOfPrefix(QStringLiteral("QThread: Destroyed")) < 0,
             "no thread is destroyed while it runs");
}

QTEST_MAIN(tst_LinkProbe)
#include "tst_linkprobe.moc"
