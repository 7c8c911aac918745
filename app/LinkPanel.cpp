#include "MainWindow.h"

#include "CameraClient.h"
#include "DownloadController.h"
#include "LinkController.h"
#include "Settings.h"

// The link panel's slots; the work is the LinkController's.

// Addresses changed in the settings take effect here: the camera's for the
// next browse and batch (not a running one), the hosts' in the probe.
void MainWindow::on_pushButtonLinkKELPY_clicked()
{
    const Settings settings = Settings::current();
    cameraClient->setCamera(settings.cameraAddress, settings.cameraPort);
    download->setCamera(settings.cameraAddress, settings.cameraPort);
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
