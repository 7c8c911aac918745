/*
 * Passes the window's status texts on to its StatusReporter unchanged.
 */
#include "MainWindow.h"

#include "StatusReporter.h"

void MainWindow::showStatus(const StatusText& text, bool alert)
{
    status->show(text, alert);
}
