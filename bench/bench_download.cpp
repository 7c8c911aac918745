// One download by the window, as a user makes it: a row with the file's
// name, the link up, the row selected and Download clicked; the window starts
// its DownloadFileThread with its own progress slot connected. Prints the
// time to the end of the batch, the peak resident memory during it, and the
// longest stall of the window's event loop.
//
//   bench_download <camera port> <file name> <expected bytes> <camera date> [cut]
//
// The row carries the camera's size on its Size cell and the camera's date
// (seconds since 1970, the card file's modification time) on its Date cell as
// a browse leaves them, so a file already downloaded is not fetched again. With "cut" the transfer
// is expected to fail (the camera cuts it): the time and stalls are still printed.
#include "BenchSupport.h"
#include "CardTable.h"
#include "MainWindow.h"
#include "PartFile.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>

#include <climits>

using namespace BenchSupport;

namespace {
// Generous: 1 GiB at 10 MB/s.
constexpr int DownloadWaitMs = 600000;
constexpr int SettleMs = 200;
constexpr double BytesPerMB = 1e6;
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int port = args.value(1).toInt();
    const QString name = args.value(2);
    const qint64 expected = args.value(3).toLongLong();
    bool dated = false;
    const qint64 recordedSeconds = args.value(4).toLongLong(&dated);
    const bool cut = args.value(5) == QLatin1String("cut");
    if (port <= 0 || name.isEmpty() || expected <= 0 || !dated) {
        fail(QStringLiteral(
            "usage: bench_download <camera port> <file name> <expected bytes> <camera date>"));
    }
    writeSettings(port, 9, 9);

    MainWindow window;
    window.show();
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tableWidgetFileInfo"));
    auto* download = window.findChild<QPushButton*>(QStringLiteral("pushButtonDownloadFile"));
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBarDownLoad"));
    if (!table || !download || !bar) {
        fail(QStringLiteral("the window has no download controls"));
    }
    // The link's report, as the control link thread sends it.
    QMetaObject::invokeMethod(&window, "updateLinkedFlag", Qt::DirectConnection, Q_ARG(bool, true));
    table->setRowCount(0);
    table->insertRow(0);
    table->setItem(0, CardTable::NameColumn, new QTableWidgetItem(name));
    auto* sizeCell = new QTableWidgetItem;
    sizeCell->setData(CardTable::SizeRole, expected);
    table->setItem(0, CardTable::SizeColumn, sizeCell);
    auto* dateCell = new QTableWidgetItem;
    dateCell->setData(CardTable::RecordedRole, QDateTime::fromSecsSinceEpoch(recordedSeconds));
    table->setItem(0, CardTable::DateColumn, dateCell);
    table->selectRow(0);
    pause(SettleMs);

    const QString stored =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/DCIM/" + name;
    // The part a cut leaves, named by the recording's identity as the download names it.
    const QString part =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/DCIM/" +
        PartFile::FolderName + "/" +
        PartFile::resumableName(name, expected, QDateTime::fromSecsSinceEpoch(recordedSeconds));
    StallMeter meter;
    const bool peakReset = resetPeakResident();
    const qint64 residentBefore = statusKb("VmRSS");
    meter.start();
    QElapsedTimer clock;
    clock.start();
    download->click();
    if (download->isEnabled()) {
        fail(QStringLiteral("the click started no download"));
    }
    if (!waitUntil([&] { return download->isEnabled(); }, DownloadWaitMs)) {
        fail(QStringLiteral("the download did not end"));
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    meter.stop();
    const qint64 peak = statusKb("VmHWM");

    const qint64 size = QFileInfo(stored).size();
    if (cut) {
        result("download_s", seconds);
        result("kept_bytes", double(QFileInfo(part).size()));
        result("stall_ms", meter.longestGapMs());
        return 0;
    }
    if (size != expected) {
        fail(QStringLiteral("stored %1 bytes, expected %2").arg(size).arg(expected));
    }
    // The bar must have ended at the exact total (it is hidden, not reset).
    const bool barExact =
        expected > INT_MAX || (bar->maximum() == int(expected) && bar->value() == int(expected));
    result("download_s", seconds);
    result("download_MBps", double(expected) / BytesPerMB / seconds);
    result("peak_resident_kB", double(peak));
    result("resident_before_kB", double(residentBefore));
    result("peak_reset", peakReset ? 1 : 0);
    result("stall_ms", meter.longestGapMs());
    result("bar_exact", barExact ? 1 : 0);
    return 0;
}
