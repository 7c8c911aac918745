#include "MainWindow.h"

#include "LinkController.h"

// The link panel's slots; the work is the LinkController's.

void MainWindow::on_pushButtonLinkKELPY_clicked()
{
    link->click();
}

bool MainWindow::IPLive(QString ip, int port, int timeout)
{
    return LinkController::IPLive(ip, port, timeout);
}

void MainWindow::VersionInfo(char hardType, int hardVer, int softVer, int ProtocolVer, int BootVer)
{
    link->VersionInfo(hardType, hardVer, softVer, ProtocolVer, BootVer);
}

void MainWindow::updateLinkedFlag(bool flag)
{
    link->updateLinkedFlag(flag);
}
