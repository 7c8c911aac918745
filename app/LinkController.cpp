#include "LinkController.h"

#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "Settings.h"
#include "StatusReporter.h"
#include "WindowWords.h"
#include "ui_MainWindow.h"

#include <QFont>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Longest wait for each host's probe connection.
constexpr int ProbeTimeoutMs = 1000;
constexpr int MsPerSecond = 1000;
// Version numbers are counts of hundredths.
constexpr float VersionScale = 100.0f;

constexpr const char* LinkedStyle = "border:1px;background:transparent;color:green";
constexpr const char* UnlinkedStyle = "border:1px;background:transparent;color:red";
constexpr const char* StatusFontFamily = "Timers";
constexpr int StatusFontPointSize = 14;

// How a host failed the click's probe.
enum class ProbeFailure
{
    Refused,
    NoAnswer, // nothing within ProbeTimeoutMs
    Unreachable,
};

// The status bar's reason for "Link Fail!": which host, at which address,
// and how it failed.
QString probeFailureText(bool ground, const QString& host, ProbeFailure how)
{
    switch (how) {
    case ProbeFailure::Refused:
        return ground ? WindowWords::tr("The ground host %1 refused the connection.").arg(host)
                      : WindowWords::tr("The control host %1 refused the connection.").arg(host);
    case ProbeFailure::NoAnswer:
        return ground ? WindowWords::tr("The ground host %1 did not answer within %2 s.")
                            .arg(host)
                            .arg(ProbeTimeoutMs / MsPerSecond)
                      : WindowWords::tr("The control host %1 did not answer within %2 s.")
                            .arg(host)
                            .arg(ProbeTimeoutMs / MsPerSecond);
    case ProbeFailure::Unreachable:
        break;
    }
    return ground ? WindowWords::tr("The ground host %1 cannot be reached.").arg(host)
                  : WindowWords::tr("The control host %1 cannot be reached.").arg(host);
}

// "address:port" of a vehicle host.
QString hostText(bool ground)
{
    const Settings settings = Settings::current();
    return ground ? QString("%1:%2").arg(settings.groundAddress).arg(settings.groundPort)
                  : QString("%1:%2").arg(settings.controlAddress).arg(settings.controlPort);
}

// The two hosts' addresses and ports, as one text to compare.
QString hostsText()
{
    return hostText(true) + QLatin1Char(' ') + hostText(false);
}

// Ends a probe connection, made or still being made, without the state
// report: only an end that the window did not ask for is a probe's result.
void abortQuietly(QTcpSocket* probe)
{
    const QSignalBlocker quiet(probe);
    probe->abort();
}

// "v" and the number as printf's %g writes it: 1.23, 1.1, 3, 0.05.
QString versionText(double number)
{
    return QString("%1%2").arg("v").arg(number);
}
} // namespace

LinkController::LinkController(Ui_MainWindow* form, StatusReporter* reporter, QObject* window)
    : QObject(window), ui(form), status(reporter), threadOwner(window)
{
}

LinkController::~LinkController()
{
    // A probe socket still connecting would report its end while the
    // children go.
    cancelLinkProbe();
}

void LinkController::retranslate()
{
    if (linkStateShown) {
        showLinkState();
    }
}

bool LinkController::linked() const
{
    return linkedFlag;
}

// The status field for linkedFlag, in the window's language; set again on a
// language switch.
void LinkController::showLinkState()
{
    QLineEdit* field = ui->lineEditLinkKELPY;
    if (linkedFlag) {
        field->setStyleSheet(LinkedStyle);
        field->setText(WindowWords::tr("Link Success!"));
    } else {
        field->setStyleSheet(UnlinkedStyle);
        field->setText(WindowWords::tr("Link Fail!"));
    }
    field->setFont(QFont(StatusFontFamily, StatusFontPointSize, QFont::Bold, false));
    linkStateShown = true;
}

void LinkController::click()
{
    // Linked to the hosts the settings name: nothing to do. Linked to
    // others (the settings changed since): the new ones are probed.
    if (linkedFlag && pairHosts == hostsText()) {
        return;
    }
    // The probe waits on this thread's event loop, not in a blocking call,
    // so that the window stays live for the up to two seconds it may take. A
    // click while it runs is ignored: the first click's result is on its way.
    if (probeTimer != nullptr && probeTimer->isActive()) {
        return;
    }
    if (probeTimer == nullptr) {
        probeTimer = new QTimer(this);
        probeTimer->setObjectName(QStringLiteral("linkProbeTimer"));
        probeTimer->setSingleShot(true);
        // Never before the limit, as a blocking wait would be.
        probeTimer->setTimerType(Qt::PreciseTimer);
        probeTimer->setInterval(ProbeTimeoutMs);
        connect(probeTimer, &QTimer::timeout, this, &LinkController::linkProbeTimedOut);
        groundProbe = new QTcpSocket(this);
        groundProbe->setObjectName(QStringLiteral("groundProbe"));
        controlProbe = new QTcpSocket(this);
        controlProbe->setObjectName(QStringLiteral("controlProbe"));
        for (QTcpSocket* probe : {groundProbe, controlProbe}) {
            connect(probe, &QTcpSocket::stateChanged, this,
                    [this, probe](auto state) { linkProbeStateChanged(probe, state); });
        }
    }
    // The ground host first; the control host only when the ground host
    // answers.
    const Settings settings = Settings::current();
    startLinkProbe(groundProbe, settings.groundAddress, settings.groundPort);
}

void LinkController::startLinkProbe(QTcpSocket* probe, const QString& address, int port)
{
    // Started first: a refusal can be reported from within connectToHost,
    // and only a running probe takes reports.
    probeTimer->start();
    probe->connectToHost(address, static_cast<quint16>(port), QIODevice::ReadWrite,
                         QAbstractSocket::AnyIPProtocol);
}

void LinkController::linkProbeStateChanged(QTcpSocket* probe, QAbstractSocket::SocketState state)
{
    if (probeTimer == nullptr || !probeTimer->isActive()) {
        return;
    }
    if (state == QAbstractSocket::ConnectedState) {
        // The host answered; the probe sends nothing and closes at once.
        abortQuietly(probe);
        if (probe == groundProbe) {
            const Settings settings = Settings::current();
            startLinkProbe(controlProbe, settings.controlAddress, settings.controlPort);
        } else {
            finishLinkProbe(true);
        }
    } else if (state == QAbstractSocket::UnconnectedState) {
        // Refused, unreachable or any other failure of the attempt.
        const bool ground = probe == groundProbe;
        const QString host = hostText(ground);
        const ProbeFailure how = probe->error() == QAbstractSocket::ConnectionRefusedError
                                     ? ProbeFailure::Refused
                                     : ProbeFailure::Unreachable;
        status->show([ground, host, how] { return probeFailureText(ground, host, how); });
        finishLinkProbe(false);
    }
}

void LinkController::linkProbeTimedOut()
{
    // The control host is probed only once the ground host has answered.
    const bool ground = controlProbe->state() == QAbstractSocket::UnconnectedState;
    const QString host = hostText(ground);
    status->show([ground, host] { return probeFailureText(ground, host, ProbeFailure::NoAnswer); });
    finishLinkProbe(false);
}

void LinkController::cancelLinkProbe()
{
    if (probeTimer == nullptr) {
        return;
    }
    probeTimer->stop();
    abortQuietly(groundProbe);
    abortQuietly(controlProbe);
}

// The click's result, once the probe is over.
void LinkController::finishLinkProbe(bool reachable)
{
    cancelLinkProbe();
    const bool was = linkedFlag;
    if (!reachable) {
        linkedFlag = false;
        showLinkState();
        if (was) {
            emit linkChanged(false);
        }
        return;
    }
    linkedFlag = true;
    showLinkState();
    if (!was) {
        emit linkChanged(true);
    }
    status->show([] { return WindowWords::tr("Linked to the vehicle."); });

    // After a link loss the first pair is still reconnecting by itself; a
    // second pair would hold a second connection to each host. So a pair is
    // started only once, and found again as the window's children; only a
    // pair that the settings have left behind is replaced.
    if (pairHosts != hostsText()) {
        delete threadOwner->findChild<ControlClientThread*>(QString(), Qt::FindDirectChildrenOnly);
        delete threadOwner->findChild<GroundClientThread*>(QString(), Qt::FindDirectChildrenOnly);
        pairHosts = hostsText();
    }
    if (threadOwner->findChild<ControlClientThread*>(QString(), Qt::FindDirectChildrenOnly) ==
        nullptr) {
        const Settings settings = Settings::current();
        auto* control =
            new ControlClientThread(settings.controlAddress, settings.controlPort, threadOwner);
        connect(control, &ControlClientThread::VersionInfo, this, &LinkController::VersionInfo);
        connect(control, &ControlClientThread::updateLinkedFlag, this,
                &LinkController::updateLinkedFlag);
        control->start();
    }
    if (threadOwner->findChild<GroundClientThread*>(QString(), Qt::FindDirectChildrenOnly) ==
        nullptr) {
        const Settings settings = Settings::current();
        auto* ground =
            new GroundClientThread(settings.groundAddress, settings.groundPort, threadOwner);
        ground->start();
    }
}

// True when a TCP connection to ip:port is made within timeout ms. The probe
// sends nothing and closes the connection at once. It blocks its caller, so
// the click makes the same attempts without blocking, on groundProbe and
// controlProbe.
bool LinkController::IPLive(const QString& ip, int port, int timeout)
{
    QTcpSocket socket;
    socket.abort();
    socket.connectToHost(ip, static_cast<quint16>(port), QIODevice::ReadWrite,
                         QAbstractSocket::AnyIPProtocol);
    return socket.waitForConnected(timeout);
}

// A report that arrives while the link is down (a reconnection before its
// first heartbeat) leaves the fields as they are.
void LinkController::VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer,
                                 int BootVer)
{
    if (!linkedFlag) {
        return;
    }
    // The type is a signed byte whatever the platform's char.
    ui->lineEditHardType->setText(versionText(static_cast<signed char>(hardType)));
    ui->lineEditHardVer->setText(versionText(hardVer / VersionScale));
    ui->lineEditSoftVer->setText(versionText(softVer / VersionScale));
    ui->lineEditProtocolVer->setText(versionText(ProtocolVer / VersionScale));
    ui->lineEditBootVer->setText(versionText(BootVer / VersionScale));
}

// The control link's report. A change of state is also said in the status
// bar: a lost link names the control host, whose heartbeats it follows.
void LinkController::updateLinkedFlag(bool flag)
{
    const bool flipped = flag != linkedFlag;
    const bool changed = flipped || !linkStateShown;
    linkedFlag = flag;
    showLinkState();
    if (flipped) {
        emit linkChanged(flag);
    }
    if (!changed) {
        return;
    }
    if (flag) {
        status->showUnlessSummary([] { return WindowWords::tr("Linked to the vehicle."); });
    } else {
        const QString host = hostText(false);
        status->showUnlessSummary([host] {
            return WindowWords::tr("The link to the control host %1 was lost; reconnecting…")
                .arg(host);
        });
    }
}
