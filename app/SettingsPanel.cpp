#include "MainWindow.h"

#include "SettingsDialog.h"
#include "StatusReporter.h"
#include "ui_MainWindow.h"

// The settings dialog's slots. The dialog is window-modal and does not
// block: the window's event loop runs on while it is open.

void MainWindow::openSettings()
{
    if (findChild<SettingsDialog*>() != nullptr) {
        return;
    }
    auto* dialog = new SettingsDialog(Settings::current(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setVehicle(ui->lineEditHardType->text());
    connect(dialog, &QDialog::accepted, this, &MainWindow::settingsSaved);
    dialog->open();
}

// The folders are used at once (a running batch keeps its own until it
// ends); the addresses from the next Link Device click on.
void MainWindow::settingsSaved()
{
    auto* dialog = qobject_cast<SettingsDialog*>(sender());
    if (dialog == nullptr) {
        return;
    }
    Settings::apply(dialog->saved());
    applyDownloadSettings();
    const QString file = Settings::filePath();
    // clang-format off
    showStatus([file] { return tr("Settings saved in %1. New addresses are used from the next Link Device click.").arg(file); });
    // clang-format on
}
