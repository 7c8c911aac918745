#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "HangingPort.h"
#include "LinkTestHost.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#ifndef KELPY_HANGING_HOST
#error "KELPY_HANGING_HOST names the host that does not answer: ground or control"
#endif

// The Link Device click while its probe waits: one host's port takes
// connection attempts but never completes them (a host that is switched
// off), the other answers. Built twice: the ground host hangs, or the ground
// host answers and the control host hangs.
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
    QTimer* probeTimer() const;
    QString status() const;

    HangingPort hanging;
    ScriptedHost answering;
    MainWindow* window = nullptr;
};

namespace {
const bool ControlHangs = QLatin1String(KELPY_HANGING_HOST) == QLatin1String("control");
// Each host's probe gives up after this long.
constexpr int ProbeTimeoutMs = 1000;
constexpr int ResultWaitMs = 5000;
constexpr int ConnectWaitMs = 5000;
// How far into the probe the later clicks come.
constexpr int LaterClickMs = 200;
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
    QVERIFY2(hanging.open(), "no loopback port where connection attempts hang");
    QVERIFY2(answering.listen(), "the scripted host needs a loopback port");
    TestEnvironment::Peers peers;
    peers.groundPort = ControlHangs ? answering.port() : hanging.port();
    peers.controlPort = ControlHangs ? hanging.port() : answering.port();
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
    answering.dropAll();
}

void tst_LinkProbe::click()
{
    auto* button = window->findChild<QPushButton*>("pushButtonLinkKELPY");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

QTimer* tst_LinkProbe::probeTimer() const
{
    return window->findChild<QTimer*>(QStringLiteral("linkProbeTimer"));
}

// The probe's time limit runs exactly while the probe does.
bool tst_LinkProbe::probing() const
{
    const QTimer* timer = probeTimer();
    return timer != nullptr && timer->isActive();
}

QString tst_LinkProbe::status() const
{
    return window->findChild<QLineEdit*>("lineEditLinkKELPY")->text();
}

void tst_LinkProbe::windowStaysLiveWhileProbing()
{
    bool probeRanDuringTimer = false;
    QTimer::singleShot(TimerDuringProbeMs, this, [&] { probeRanDuringTimer = probing(); });
    QElapsedTimer clock;
    clock.start();
    click();
    QVERIFY2(probing(), "the click returned before its probe ended");
    if (ControlHangs) {
        QVERIFY2(answering.waitForConnection(ConnectWaitMs), "the ground host is probed first");
        QVERIFY2(probing(), "the control host is probed once the ground host has answered");
    }
    QVERIFY2(status().isEmpty(), "no result can be shown while a host is probed");

    QTRY_COMPARE_WITH_TIMEOUT(status(), LinkFail, ResultWaitMs);
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= ProbeTimeoutMs,
             qPrintable(QStringLiteral("the probe gave up after %1 ms").arg(took)));
    QVERIFY2(probeRanDuringTimer, "the window's timer did not run while the probe waited");
    QCOMPARE(window->findChild<QLineEdit*>("lineEditLinkKELPY")->styleSheet(), RedStyle);
    QVERIFY2(!probing(), "the probe is over once its result is shown");
    // The status bar names the host that did not answer.
    const QString host = QString("127.0.0.1:%1").arg(hanging.port());
    QCOMPARE(window->findChild<QStatusBar*>("statusBar")->toolTip(),
             ControlHangs ? QString("The control host %1 did not answer within 1 s.").arg(host)
                          : QString("The ground host %1 did not answer within 1 s.").arg(host));
    QCOMPARE(window->findChildren<ControlClientThread*>().size(), 0);
    QCOMPARE(window->findChildren<GroundClientThread*>().size(), 0);
    if (!ControlHangs) {
        QVERIFY2(!answering.waitForConnection(AbsentConnectionWaitMs),
                 "the control host is not probed when the ground host does not answer");
    }
}

void tst_LinkProbe::secondClickWhileProbingIsIgnored()
{
    click();
    QVERIFY(probing());
    // Part of the time limit gone, so that a limit started again would show.
    QTRY_VERIFY_WITH_TIMEOUT(probeTimer()->remainingTime() < ProbeTimeoutMs - LaterClickMs,
                             ResultWaitMs);
    const int remaining = probeTimer()->remainingTime();
    click();
    click();
    QVERIFY2(probeTimer()->remainingTime() <= remaining,
             "a click during the probe started its time limit again");
    int attempts = 0;
    for (const QTcpSocket* socket : window->findChildren<QTcpSocket*>()) {
        attempts += socket->state() != QAbstractSocket::UnconnectedState ? 1 : 0;
    }
    QCOMPARE(attempts, 1);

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
