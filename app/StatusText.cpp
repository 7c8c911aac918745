#include "MainWindow.h"

#include "ui_MainWindow.h"

#include <QStatusBar>

// The status bar says what the window is doing or what the last action came
// to. It keeps the function that builds the text, not the text, so that a
// language switch words it again.
void MainWindow::showStatus(const StatusText& text)
{
    statusText = text;
    retranslateStatus();
}

void MainWindow::clearStatus()
{
    statusText = nullptr;
    ui->statusBar->clearMessage();
}

void MainWindow::retranslateStatus()
{
    if (statusText) {
        ui->statusBar->showMessage(statusText());
    }
}
