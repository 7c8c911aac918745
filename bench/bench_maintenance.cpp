// Card maintenance by the window, its question answered Yes as a user would.
// "delete": a browse of the card, then every row selected and Delete File
// clicked; prints the time until the last row is gone and the longest stall
// of the window's event loop. "format-silent": Format Card against a camera
// that takes the request and never answers; prints the longest stall while
// the window waits for the given seconds, then closes it.
//
//   bench_maintenance <camera port> delete <files on the card>
//   bench_maintenance <camera port> format-silent <seconds>
#include "BenchSupport.h"
#include "MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using namespace BenchSupport;

namespace {
constexpr int BrowseWaitMs = 300000;
constexpr int DeleteWaitMs = 600000;
constexpr int SettleMs = 200;
constexpr int BoxPollMs = 5;
constexpr int LastColumn = 3;
constexpr int MsPerSecond = 1000;

// Answers the question with Yes and closes every other box, as soon as one
// is up. It runs in the box's own event loop, like the stall meter.
class BoxAnswerer : public QObject
{
public:
    BoxAnswerer()
    {
        connect(&timer, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes != nullptr ? yes : box->button(QMessageBox::Ok))->click();
        });
        timer.start(BoxPollMs);
    }

private:
    QTimer timer;
};

QPushButton* button(MainWindow& window, const char* name)
{
    auto* found = window.findChild<QPushButton*>(QString::fromLatin1(name));
    if (found == nullptr) {
        fail(QStringLiteral("the window has no %1").arg(QString::fromLatin1(name)));
    }
    return found;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int port = args.value(1).toInt();
    const QString mode = args.value(2);
    const int amount = args.value(3).toInt();
    if (port <= 0 || (mode != "delete" && mode != "format-silent") || amount <= 0) {
        fail(QStringLiteral("usage: bench_maintenance <camera port> delete <files> | "
                            "format-silent <seconds>"));
    }
    writeSettings(port, 9, 9);

    auto window = std::make_unique<MainWindow>();
    window->show();
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("tableWidgetFileInfo"));
    auto* selectAll = window->findChild<QCheckBox*>(QStringLiteral("checkBoxSelectAllFiles"));
    if (table == nullptr || selectAll == nullptr) {
        fail(QStringLiteral("the window has no file table"));
    }
    // The link's report, as the control link thread would send it.
    QMetaObject::invokeMethod(window.get(), "updateLinkedFlag", Qt::DirectConnection,
                              Q_ARG(bool, true));
    pause(SettleMs);

    if (mode == "delete") {
        button(*window, "pushButtonEnterTFcard")->click();
        if (!waitUntil(
                [&] {
                    return table->rowCount() == amount &&
                           table->item(amount - 1, LastColumn) != nullptr &&
                           button(*window, "pushButtonDeleteFile")->isEnabled();
                },
                BrowseWaitMs)) {
            fail(QStringLiteral("the browse did not list %1 files (%2 rows)")
                     .arg(amount)
                     .arg(table->rowCount()));
        }
        selectAll->setChecked(true);
        BoxAnswerer answerer;
        StallMeter meter;
        QElapsedTimer clock;
        meter.start();
        clock.start();
        button(*window, "pushButtonDeleteFile")->click();
        const bool ended = waitUntil(
            [&] {
                return table->rowCount() == 0 &&
                       button(*window, "pushButtonFormatCard")->isEnabled();
            },
            DeleteWaitMs);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        pause(SettleMs);
        meter.stop();
        if (!ended) {
            fail(QStringLiteral("the delete did not end (%1 rows left)").arg(table->rowCount()));
        }
        result("delete_s", seconds);
        result("stall_ms", meter.longestGapMs());
        return 0;
    }

    // A silent camera: the format's request waits; the window must not.
    BoxAnswerer answerer;
    StallMeter meter;
    meter.start();
    button(*window, "pushButtonFormatCard")->click();
    pause(amount * MsPerSecond);
    const bool waiting = !button(*window, "pushButtonDeleteAllFiles")->isEnabled();
    meter.stop();
    QElapsedTimer clock;
    clock.start();
    window.reset();
    const double closeMs = double(clock.nsecsElapsed()) / 1e6;
    if (!waiting) {
        fail(QStringLiteral("the format did not wait for the silent camera"));
    }
    result("stall_ms", meter.longestGapMs());
    result("close_ms", closeMs);
    return 0;
}
