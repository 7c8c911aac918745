#include "MainWindow.h"

#include "AutoOffload.h"
#include "BrowseController.h"
#include "CameraClient.h"
#include "CardCensus.h"
#include "CardTable.h"
#include "DownloadController.h"
#include "DownloadFolder.h"
#include "FolderPanel.h"
#include "LinkController.h"
#include "MaintenanceController.h"
#include "SafeMarks.h"
#include "SafetySnapshot.h"
#include "Settings.h"
#include "StatusReporter.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

namespace {
// Digits of every radix that itoa accepts (2 to 36).
constexpr char ItoaDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr int ItoaMinRadix = 2;
constexpr int ItoaMaxRadix = 36;
// Room for the digits of any int, least significant first.
constexpr int ItoaBufferSize = 100;
constexpr int MsPerMinute = 60 * 1000;
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), translator(nullptr), ui(new Ui_MainWindow)
{
    const Settings settings = Settings::current();
    const CopyFolders copyFolders = foldersOf(settings);
    cameraClient = new CameraClient(settings.cameraAddress, settings.cameraPort, this);
    ui->setupUi(this);
    status = std::make_unique<StatusReporter>(ui->statusBar, ui->centralWidget);
    link = new LinkController(ui, status.get(), this);
    browse = new BrowseController(ui, status.get(), cameraClient, this);
    safeMarks = std::make_unique<SafeMarks>(ui->tableWidgetFileInfo, copyFolders);
    connect(browse, &BrowseController::readEnded, this, [this] { safeMarks->refresh(); });
    maintenance =
        new MaintenanceController(ui, status.get(), cameraClient, browse, copyFolders, this);
    // The marks under a question say what the question counts.
    connect(maintenance, &MaintenanceController::looked, this,
            [this](const SafetySnapshot& snapshot) { safeMarks->show(snapshot); });
    connect(maintenance, &MaintenanceController::cardEmptied, browse,
            &BrowseController::cardEmptied);
    connect(browse, &BrowseController::runningChanged, this, &MainWindow::updateCardButtons);
    connect(maintenance, &MaintenanceController::runningChanged, this,
            &MainWindow::updateCardButtons);
    download = new DownloadController(ui, status.get(), settings.cameraAddress, settings.cameraPort,
                                      copyFolders, this);
    download->setWaitLimitMs(waitLimitMsOf(settings));
    download->setAfterCommand(settings.afterCommandWords(),
                              settings.afterCommandMinutes * MsPerMinute);
    // The progress takes the whole status bar until the batch ends.
    connect(download, &DownloadController::progressShown, this,
            [this] { folders->setVisible(false); });
    connect(download, &DownloadController::runningChanged, this, &MainWindow::updateCardButtons);
    connect(download, &DownloadController::fileStored, this, [this] { safeMarks->refresh(); });
    // After a batch the folders are shown again (its progress took the
    // whole bar), and folders chosen while it ran are taken for the next one.
    connect(download, &DownloadController::runningChanged, this, [this](bool running) {
        if (!running) {
            folders->setVisible(true);
            applyDownloadSettings();
            // The summary's verdict counts by a look taken after the batch.
            verdictTicket = safeMarks->refresh();
        }
    });
    autoOffload = new AutoOffload(ui->tableWidgetFileInfo, status.get(), link, browse, maintenance,
                                  download, this);
    autoOffload->setCamera(settings.cameraAddress, settings.cameraPort);
    autoOffload->setFolders(copyFolders);
    autoOffload->setEnabled(settings.autoOffload);
    folders = new FolderPanel(ui->statusBar, status.get(), this);
    folders->setFolders(settings.downloadFolder, settings.backupFolders);
    // The display learns how the folders are found from the marks' looks,
    // the first of them now.
    safeMarks->onFound([this](const CopyFolders& found) { folders->showFound(found); });
    // The whole card as the last reading listed it, by the marks' look.
    safeMarks->onLooked([this](quint64 ticket, const SafetySnapshot& snapshot) {
        if (download != nullptr && ticket >= verdictTicket) {
            download->showVerdict(CardCensus(
                browse->listing(), CardTable::recordingsOf(ui->tableWidgetFileInfo), snapshot));
        }
    });
    safeMarks->refresh();
    // Where users look for settings: the menu bar, left empty by the form.
    settingsAction = ui->menuBar->addAction(QString());
    settingsAction->setObjectName(QStringLiteral("actionSettings"));
    connect(settingsAction, &QAction::triggered, this, &MainWindow::openSettings);
    // Shown only while a download runs.
    ui->progressBarDownLoad->hide();
    ui->pushButtonCancelDownload->hide();
    // Escape anywhere in the window does what the Cancel button does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &MainWindow::on_pushButtonCancelDownload_clicked);

    LineEditsInit();
    TableWidgetItemInit();

    // Nothing is loaded yet, so tr() gives the English source texts. The
    // window is the translator's parent: it leaves the application with the
    // window, at the end of the program.
    translator = new QTranslator(this);
    QCoreApplication::installTranslator(translator);

    ui->comboBox->insertItems(ui->comboBox->count(), QStringList() << "English"
                                                                   << "Chinese");
    translateLanguage();
    // A folder setting that was not used is said, not only logged.
    if (settings.downloadFolderRefused) {
        const QString given = settings.refusedDownloadFolder;
        const QString used = settings.downloadFolder;
        // One literal, as the translation table finds it.
        // clang-format off
        showStatus([given, used] { return tr("The download folder setting %1 is not a full path: using %2.").arg(given, used); }, true);
        // clang-format on
    }
    if (settings.backupFolderRefused) {
        const QString given = settings.refusedBackupFolders.join(QStringLiteral(", "));
        // The other backup folders still get their copies.
        const bool othersKept = !settings.backupFolders.isEmpty();
        // One literal each, as the translation table finds them.
        // clang-format off
        showStatus([given, othersKept] { return othersKept ? tr("The backup folder setting %1 is not a full path: no copy is made there.").arg(given) : tr("The backup folder setting %1 is not a full path: no backup copy is made.").arg(given); }, true);
        // clang-format on
    }
    // Connected only now, so that filling the box above loads nothing.
    connect(ui->comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MainWindow::comboxLanguageChanged);
    // The language of the last session.
    if (settings.language == QLatin1String(Settings::Chinese)) {
        ui->comboBox->setCurrentIndex(ui->comboBox->findText("Chinese"));
    }
}

MainWindow::~MainWindow()
{
    // The subsystems go first, while the form they show on is still whole:
    // a probe socket still connecting, a transfer in progress.
    delete autoOffload;
    autoOffload = nullptr;
    delete link;
    link = nullptr;
    delete download;
    download = nullptr;
    // The widgets are the window's children; only the form object is ours.
    delete ui;
}

// Writes value in the given radix into string, most significant digit first,
// with no sign, prefix or padding. A negative value or a radix outside 2..36
// leaves string untouched; zero gives the empty text, which the file table
// shows for an unknown size.
void MainWindow::itoa(int value, char* string, int radix)
{
    if (value < 0 || radix < ItoaMinRadix || radix > ItoaMaxRadix) {
        return;
    }
    char reversed[ItoaBufferSize];
    int count = 0;
    while (value > 0) {
        reversed[count++] = ItoaDigits[value % radix];
        value /= radix;
    }
    for (int i = 0; i < count; ++i) {
        string[i] = reversed[count - 1 - i];
    }
    string[count] = '\0';
}

void MainWindow::applyDownloadSettings()
{
    const Settings settings = Settings::current();
    folders->setFolders(settings.downloadFolder, settings.backupFolders);
    const CopyFolders copyFolders = foldersOf(settings);
    download->setFolders(copyFolders);
    download->setWaitLimitMs(waitLimitMsOf(settings));
    download->setAfterCommand(settings.afterCommandWords(),
                              settings.afterCommandMinutes * MsPerMinute);
    maintenance->setFolders(copyFolders);
    autoOffload->setFolders(copyFolders);
    autoOffload->setEnabled(settings.autoOffload);
    safeMarks->setFolders(copyFolders);
    safeMarks->refresh();
}

CopyFolders MainWindow::foldersOf(const Settings& settings)
{
    // Looked at where they are used: a batch's start, the marks' and the
    // questions' worker.
    return CopyFolders::asSet(DownloadFolder::path(settings.downloadFolder),
                              settings.backupFolders);
}

int MainWindow::waitLimitMsOf(const Settings& settings)
{
    return settings.waitMinutes * MsPerMinute;
}
