#include "MainWindow.h"

#include "ControlClientThread.h"
#include "GroundClientThread.h"
#include "Settings.h"
#include "ui_MainWindow.h"

#include <QAbstractSocket>
#include <QFont>
#include <QIODevice>
#include <QLineEdit>
#include <QTcpSocket>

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
    const Settings& settings = Settings::current();
    // The ground host first; the control host only when the ground host
    // answers.
    const bool reachable = IPLive(settings.groundAddress, settings.groundPort, ProbeTimeoutMs) &&
                           IPLive(settings.controlAddress, settings.controlPort, ProbeTimeoutMs);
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
// sends nothing; the socket closes when it goes out of scope.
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
