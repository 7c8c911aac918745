// One browse by the window: Browse clicked, then every request of the
// browse (count, list and one information request per file). Prints the time
// until every row has its cells and the browse is over (Delete enabled again), the time until the
// table first showed a row with its cells, and the longest stall of the
// window's event loop.
//
//   bench_browse <camera port> <files on the card>
#include "BenchSupport.h"
#include "MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTableWidget>

using namespace BenchSupport;

namespace {
constexpr int BrowseWaitMs = 300000;
constexpr int SettleMs = 200;
constexpr int LastColumn = 3;

// Notes when the table is first painted with a row that has its cells.
class FirstRowWatch : public QObject
{
public:
    FirstRowWatch(QTableWidget* table, const QElapsedTimer& clock) : table(table), clock(clock)
    {
        table->viewport()->installEventFilter(this);
    }
    double ms = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (ms < 0 && event->type() == QEvent::Paint && table->rowCount() > 0 &&
            table->item(0, LastColumn) != nullptr) {
            ms = double(clock.nsecsElapsed()) / 1e6;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableWidget* table;
    const QElapsedTimer& clock;
};

int filledRows(QTableWidget* table)
{
    int filled = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        filled += table->item(row, LastColumn) != nullptr ? 1 : 0;
    }
    return filled;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const int port = args.value(1).toInt();
    const int files = args.value(2).toInt();
    if (port <= 0 || files <= 0) {
        fail(QStringLiteral("usage: bench_browse <camera port> <files on the card>"));
    }
    writeSettings(port, 9, 9);

    MainWindow window;
    window.show();
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tableWidgetFileInfo"));
    auto* browse = window.findChild<QPushButton*>(QStringLiteral("pushButtonEnterTFcard"));
    // Disabled while a browse runs, enabled again after its last reply.
    auto* deleteFile = window.findChild<QPushButton*>(QStringLiteral("pushButtonDeleteFile"));
    if (!table || !browse || !deleteFile) {
        fail(QStringLiteral("the window has no browse controls"));
    }
    pause(SettleMs);

    StallMeter meter;
    QElapsedTimer clock;
    FirstRowWatch firstRow(table, clock);
    meter.start();
    clock.start();
    browse->click();
    const bool ended = waitUntil(
        [&] {
            return deleteFile->isEnabled() && table->rowCount() == files &&
                   table->item(files - 1, LastColumn) != nullptr;
        },
        BrowseWaitMs);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The last rows' paint, for the first-row figure of a browse that
    // painted nothing before its end.
    pause(SettleMs);
    meter.stop();
    if (!ended) {
        fail(QStringLiteral("the browse did not end with %1 filled rows (%2 rows, %3 filled)")
                 .arg(files)
                 .arg(table->rowCount())
                 .arg(filledRows(table)));
    }
    result("browse_s", seconds);
    result("rows", table->rowCount());
    result("filled_rows", filledRows(table));
    result("first_row_shown_ms", firstRow.ms);
    result("stall_ms", meter.longestGapMs());
    return 0;
}
