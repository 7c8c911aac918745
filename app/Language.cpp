#include "MainWindow.h"

#include "DownloadController.h"
#include "FolderPanel.h"
#include "LinkController.h"
#include "Settings.h"
#include "StatusReporter.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QStringList>
#include <QTranslator>

// Sets every text that follows the language, those that the link state, a
// running download and the status bar show included. The window title, the
// combo box items, the version fields and the table's cells are left alone.
void MainWindow::translateLanguage()
{
    ui->label_language->setText(tr("language:"));
    ui->label_1->setText(tr("HardwareType:"));
    ui->label_2->setText(tr("HardwareVersion:"));
    ui->label_3->setText(tr("SoftwareVersion:"));
    ui->label_4->setText(tr("ProtocolVersion:"));
    ui->label_5->setText(tr("BootloaderVersion:"));

    ui->pushButtonLinkKELPY->setText(tr("Link Device"));
    ui->pushButtonEnterTFcard->setText(tr("Browse Files in Card"));
    ui->pushButtonDownloadFile->setText(tr("Download File"));
    ui->pushButtonDeleteFile->setText(tr("Delete File"));
    ui->pushButtonDeleteAllFiles->setText(tr("Delete All Files"));
    ui->pushButtonFormatCard->setText(tr("Format Card"));

    ui->checkBoxSelectAllFiles->setText(tr("Select All"));
    ui->pushButtonCancelDownload->setText(tr("Cancel"));
    settingsAction->setText(tr("Settings"));

    ui->groupBoxFile->setTitle(tr("File Operate"));
    ui->groupBoxVersionInfo->setTitle(tr("Version Information"));

    QStringList labels;
    labels << tr("Name") << tr("Date") << tr("Size") << tr("Duration");
    ui->tableWidgetFileInfo->setHorizontalHeaderLabels(labels);

    // The texts that the link, the download and the status bar show now, and
    // the reasons on the rows of failed downloads.
    link->retranslate();
    download->retranslate();
    status->retranslate();
    folders->retranslate();
}

// A load that fails leaves the translator empty (load() drops what it held
// first), so tr() falls back to the English source texts without a message.
void MainWindow::comboxLanguageChanged()
{
    if (ui->comboBox->currentText() == "Chinese") {
        (void)translator->load(":/translation/kelpy_chinese.qm");
    } else {
        (void)translator->load(":/translation/kelpy_english.qm");
    }
    translateLanguage();
    // Remembered for the next start, in the file the settings come from;
    // written off this thread, so that a busy disk never stalls the window.
    Settings settings = Settings::current();
    if (settings.language != languageCode()) {
        settings.language = languageCode();
        Settings::apply(settings);
        Settings::writeLater({{QLatin1String(Settings::LanguageKey), settings.language}});
    }
}

QString MainWindow::languageCode() const
{
    return QLatin1String(ui->comboBox->currentText() == "Chinese" ? Settings::Chinese
                                                                  : Settings::English);
}
