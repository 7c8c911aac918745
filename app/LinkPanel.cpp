#include "MainWindow.h"

#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "Settings.h"
#include "ui_MainWindow.h"

#include <QFont>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Longest wait for each host's probe connection.
constexpr int ProbeTimeoutMs = 1000;
// Version numbers are counts of hundredths.
constexpr float VersionScale = 100.0f;

constexpr const char* LinkedStyle = "border:1px;background:transparent;color:green";
constexpr const char* UnlinkedStyle = "border:1px;background:transparent;color:red";
constexpr const char* StatusFontFamily = "Timers";
constexpr int StatusFontPointSize = 14;

void showLinkState(QLineEdit* field, bool linked)
{
    if (linked) {
        field->setStyleSheet(LinkedStyle);
        field->setText(MainWindow::tr("Link Success!"));
    } else {
        field->setStyleSheet(UnlinkedStyle);
        field->setText(MainWindow::tr("Link Fail!"));
    }
    field->setFont(QFont(StatusFontFamily, StatusFontPointSize, QFont::Bold, false));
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

void MainWindow::on_pushButtonLinkKELPY_clicked()
{
    if (linkedFlag) {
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
        connect(probeTimer, SIGNAL(timeout()), this, SLOT(linkProbeTimedOut()));
        groundProbe = new QTcpSocket(this);
        groundProbe->setObjectName(QStringLiteral("groundProbe"));
        controlProbe = new QTcpSocket(this);
        controlProbe->setObjectName(QStringLiteral("controlProbe"));
        for (QTcpSocket* probe : {groundProbe, controlProbe}) {
            connect(probe, SIGNAL(stateChanged(QAbstractSocket::SocketState)), this,
                    SLOT(linkProbeStateChanged(QAbstractSocket::SocketState)));
        }
    }
    // The ground host first; the control host only when the ground host
    // answers.
    const Settings& settings = Settings::current();
    startLinkProbe(groundProbe, settings.groundAddress, settings.groundPort);
}

void MainWindow::startLinkProbe(QTcpSocket* probe, const QString& address, int port)
{
    // Started first: a refusal can be reported from within connectToHost,
    // and only a running probe takes reports.
    probeTimer->start();
    probe->connectToHost(address, static_cast<quint16>(port), QIODevice::ReadWrite,
                         QAbstractSocket::AnyIPProtocol);
}

void MainWindow::linkProbeStateChanged(QAbstractSocket::SocketState state)
{
    auto* probe = qobject_cast<QTcpSocket*>(sender());
    if (probe == nullptr || probeTimer == nullptr || !probeTimer->isActive()) {
        return;
    }
    if (state == QAbstractSocket::ConnectedState) {
        // The host answered; the probe sends nothing and closes at once.
        abortQuietly(probe);
        if (probe == groundProbe) {
            const Settings& settings = Settings::current();
            startLinkProbe(controlProbe, settings.controlAddress, settings.controlPort);
        } else {
            finishLinkProbe(true);
        }
    } else if (state == QAbstractSocket::UnconnectedState) {
        // Refused, unreachable or any other failure of the attempt.
        finishLinkProbe(false);
    }
}

void MainWindow::linkProbeTimedOut()
{
    finishLinkProbe(false);
}

void MainWindow::cancelLinkProbe()
{
    if (probeTimer == nullptr) {
        return;
    }
    probeTimer->stop();
    abortQuietly(groundProbe);
    abortQuietly(controlProbe);
}

// The click's result, once the probe is over.
void MainWindow::finishLinkProbe(bool reachable)
{
    cancelLinkProbe();
    if (!reachable) {
        showLinkState(ui->lineEditLinkKELPY, false);
        linkedFlag = false;
        return;
    }
    showLinkState(ui->lineEditLinkKELPY, true);

    // After a link loss the first pair is still reconnecting by itself; a
    // second pair would hold a second connection to each host. So a pair is
    // started only once, and found again as the window's children.
    if (findChild<ControlClientThread*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        auto* control = new ControlClientThread(this);
        connect(control, SIGNAL(VersionInfo(char, int, int, int, int)), this,
                SLOT(VersionInfo(char, int, int, int, int)));
        connect(control, SIGNAL(updateLinkedFlag(bool)), this, SLOT(updateLinkedFlag(bool)));
        control->start();
    }
    if (findChild<GroundClientThread*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        auto* ground = new GroundClientThread(this);
        ground->start();
    }
    linkedFlag = true;
}

// True when a TCP connection to ip:port is made within timeout ms. The probe
// sends nothing and closes the connection at once. It blocks its caller, so
// the click makes the same attempts without blocking, on groundProbe and
// controlProbe.
bool MainWindow::IPLive(QString ip, int port, int timeout)
{
    QTcpSocket socket;
    socket.abort();
    socket.connectToHost(ip, static_cast<quint16>(port), QIODevice::ReadWrite,
                         QAbstractSocket::AnyIPProtocol);
    return socket.waitForConnected(timeout);
}

// A report that arrives while the link is down (a reconnection before its
// first heartbeat) leaves the fields as they are.
void MainWindow::VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer)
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

void MainWindow::updateLinkedFlag(bool flag)
{
    linkedFlag = flag;
    showLinkState(ui->lineEditLinkKELPY, flag);
}
