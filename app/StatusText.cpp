#include "MainWindow.h"

#include "ui_MainWindow.h"

#include <QColor>
#include <QPalette>
#include <QStatusBar>

namespace {
// A text that reports a failure stands out in this colour.
const char AlertColour[] = "red";
} // namespace

// The status bar says what the window is doing or what the last action came
// to. It keeps the function that builds the text, not the text, so that a
// language switch words it again.
void MainWindow::showStatus(const StatusText& text, bool alert)
{
    statusText = text;
    statusAlert = alert;
    retranslateStatus();
}

void MainWindow::clearStatus()
{
    statusText = nullptr;
    statusAlert = false;
    ui->statusBar->clearMessage();
}

void MainWindow::retranslateStatus()
{
    if (!statusText) {
        return;
    }
    QPalette palette = ui->statusBar->palette();
    palette.setColor(QPalette::WindowText,
                     statusAlert ? QColor(AlertColour)
                                 : ui->centralWidget->palette().color(QPalette::WindowText));
    ui->statusBar->setPalette(palette);
    ui->statusBar->showMessage(statusText());
}
