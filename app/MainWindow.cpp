#include "MainWindow.h"

#include "DownloadController.h"
#include "DownloadFolder.h"
#include "LinkController.h"
#include "Settings.h"
#include "StatusReporter.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QKeySequence>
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
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), translator(nullptr), fileInfoIndex(0), browseCardCount(0),
      browseInfoFailures(0), cardListed(false), cardJob(CardJob::None), deleteCursor(0),
      selectedCursor(0), selectedCount(0), selectedRows{}, ui(new Ui_MainWindow)
{
    const Settings& settings = Settings::current();
    cameraClient = new CameraClient(settings.cameraAddress, settings.cameraPort, this);
    connect(cameraClient, &CameraClient::listed, this, &MainWindow::browseListed);
    connect(cameraClient, &CameraClient::infoRead, this, &MainWindow::browseInfoRead);
    connect(cameraClient, &CameraClient::infoFailed, this, &MainWindow::browseInfoFailed);
    connect(cameraClient, &CameraClient::cardRead, this, &MainWindow::browseEnded);
    connect(cameraClient, &CameraClient::deleted, this, &MainWindow::fileDeleted);
    connect(cameraClient, &CameraClient::notDeleted, this, &MainWindow::fileNotDeleted);
    connect(cameraClient, &CameraClient::deleteEnded, this, &MainWindow::deleteEnded);
    connect(cameraClient, &CameraClient::cardWideDone, this, &MainWindow::cardWideDone);

    ui->setupUi(this);
    status = std::make_unique<StatusReporter>(ui->statusBar, ui->centralWidget);
    link = new LinkController(ui, status.get(), this);
    download = new DownloadController(ui, status.get(), settings.cameraAddress, settings.cameraPort,
                                      DownloadFolder::path(settings.downloadFolder), this);
    connect(download, &DownloadController::fileStarted, this, &MainWindow::DownloadFile);
    connect(download, &DownloadController::fileProgress, this,
            &MainWindow::updateDownloadFileProgress);
    connect(download, &DownloadController::fileTransferOver, this,
            &MainWindow::DownloadFileFinished);
    connect(download, &DownloadController::runningChanged, this, &MainWindow::updateCardButtons);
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
    // Connected only now, so that filling the box above loads nothing.
    connect(ui->comboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(comboxLanguageChanged()));
}

MainWindow::~MainWindow()
{
    // The subsystems go first, while the form they show on is still whole:
    // a probe socket still connecting, a transfer in progress.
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
