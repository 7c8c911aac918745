#include "MainWindow.h"

#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "LinkProbeThread.h"
#include "Settings.h"
#include "ui_MainWindow.h"

#include <QFont>
#include <QLineEdit>

namespace {
// Longest wait for each host's probe connection.
constexpr int ProbeTimeoutMs = 1000;
// Version numbers are counts of hundredths.
constexpr float VersionScale = 100.0f;

constexpr const char* LinkedStyle = "border:1px;background:transparent;color:green";
constexpr const char* UnlinkedStyle = "border:1px;background:transparent;color:red";
constexpr const char* StatusFontFamily = "Timers";
constexpr int StatusFontPointSize = 14;

// "v" and the number as printf's %g writes it: 1.23, 1.1, 3, 0.05.
QString versionText(double number)
{
    return QString("%1%2").arg("v").arg(number);
}
} // namespace

// The status field for linkedFlag, in the window's language; set again on a
// language switch.
void MainWindow::showLinkState()
{
    QLineEdit* field = ui->lineEditLinkKELPY;
    if (linkedFlag) {
        field->setStyleSheet(LinkedStyle);
        field->setText(tr("Link Success!"));
    } else {
        field->setStyleSheet(UnlinkedStyle);
        field->setText(tr("Link Fail!"));
    }
    field->setFont(QFont(StatusFontFamily, StatusFontPointSize, QFont::Bold, false));
    linkStateShown = true;
}

void MainWindow::on_pushButtonLinkKELPY_clicked()
{
    if (linkedFlag) {
        return;
    }
    // The probes run on a thread of their own, so that the window stays live
    // for the up to two seconds they may take. A click while they run is
    // ignored: the first click's result is on its way.
    if (findChild<LinkProbeThread*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    const Settings& settings = Settings::current();
    // The ground host first; the control host only when the ground host
    // answers.
    const QList<LinkProbeThread::Host> hosts = {
        {settings.groundAddress.toLatin1(), settings.groundPort},
        {settings.controlAddress.toLatin1(), settings.controlPort}};
    auto* probe = new LinkProbeThread(hosts, ProbeTimeoutMs, this);
    connect(probe, SIGNAL(probeFinished(bool)), this, SLOT(linkProbeFinished(bool)));
    probe->start();
}

// The click's result, once the probes are over.
void MainWindow::linkProbeFinished(bool reachable)
{
    // The probe has done its work; its destructor waits the moment it takes
    // the thread to end.
    delete qobject_cast<LinkProbeThread*>(sender());
    if (!reachable) {
        linkedFlag = false;
        showLinkState();
        return;
    }
    linkedFlag = true;
    showLinkState();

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
}

// True when a TCP connection to ip:port is made within timeout ms. The probe
// sends nothing and closes the connection at once. It blocks its caller, so
// the click runs the same probe on a LinkProbeThread instead.
bool MainWindow::IPLive(QString ip, int port, int timeout)
{
    return LinkProbeThread::reachable(ip.toLatin1(), port, timeout);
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
    showLinkState();
}
