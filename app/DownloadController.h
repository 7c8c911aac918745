#pragma once

#include "BatchEngine.h"
#include "BatchOutcome.h"
#include "CardCensus.h"
#include "CopyFolders.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class QEvent;
class QPushButton;
class QWidget;
class QTimer;
class StatusReporter;
class Ui_MainWindow;

// The window's download batch: takes the rows to fetch, hands them to the
// engine, and shows its progress (the counter, the caption, the bar, the
// Cancel button, the status bar four times a second) and its outcomes (red
// rows with their reasons, the summary, the files not stored selected again).
class DownloadController : public QObject
{
    Q_OBJECT

public:
    // window: whose closing is asked about while a batch runs, and the
    // question's parent.
    // folders: where the copies go, as set; each batch looks at them anew.
    DownloadController(Ui_MainWindow* ui, StatusReporter* status, const QString& cameraAddress,
                       int cameraPort, const CopyFolders& folders, QWidget* window);

    bool running() const;
    // The folder the batch stores into, with its trailing "/".
    QString folder() const;
    // How long a batch waits for a camera that sends nothing, from the next
    // batch on.
    void setWaitLimitMs(int ms);

    // The camera and the folders of the next batch.
    void setCamera(const QString& cameraAddress, int cameraPort);
    void setFolders(const CopyFolders& folders);
    // A batch of the table's rows, highest first as given; each name once.
    void start(const QList<int>& rows);
    // Stops the transfer in progress and starts no further file.
    void cancel();
    // The engine's reports, shown as they come (the engine spaces the
    // progress out): a file starts, its counter, caption and bar.
    void showFileStarted();
    // The camera's part of a file is over.
    void transferOver();
    // The bar's figures for the file in progress.
    void showFileProgress(qint64 bytesRead, qint64 totalBytes);
    // The batch's progress or its summary in the status bar.
    void showStatus();
    // The card's verdict under the last batch's summary, from a look at the
    // copies taken after the batch ended (and after each change since): the
    // summary, while it is up, starts with it.
    void showVerdict(const CardCensus& card);
    // The texts it shows, in the language now in force.
    void retranslate();
    // Every file of the last batch with its outcome, one a line.
    QString detailsText() const;
    // The Details button, shown beside the summary: the list in a box that
    // can be read whole and copied.
    void showDetails();
    // The main folder's report of the last batch ("Open report" beside the
    // summary), empty when it has none.
    QString lastReport() const;
    void openReport();

protected:
    // Closing the window during a batch asks first.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void runningChanged(bool running);
    // A file's progress is up: it takes the whole status bar until the
    // batch ends.
    void progressShown();
    // A file of the batch is in the folder.
    void fileStored();

private:
    void fileDone(const BatchOutcome& outcome);
    void refused(const BatchEngine::Refusal& why);
    void finished();
    // The batch is over, or never began: its controls go, the buttons come
    // back.
    void endShown();
    void hideCancelKeepingFocus();
    QString progressText() const;
    QString summaryText() const;
    // The summary's start, never cut: the verdict, or that it is coming.
    QString verdictText() const;
    // Marks a row's name red with the reason as its tooltip, or clears it.
    void markRow(const BatchOutcome& item);
    // The vehicle's type and versions as the link gave them; empty before it did.
    QString vehicleText() const;
    void retranslateRows();

    Ui_MainWindow* ui;
    StatusReporter* status;
    QWidget* window;
    QPushButton* detailsButton = nullptr;
    QPushButton* openReportButton = nullptr;
    QString reportPath;
    BatchEngine* engine = nullptr;
    // The table cell of each file's name at the click; invalid once the row is gone.
    QVector<QPersistentModelIndex> cells;
    // The keyboard focus left a hidden Cancel for Browse: it goes back to
    // Download when the batch ends.
    bool focusParked = false;
    // Says "Preparing…" when the batch's preparation takes a while.
    QTimer* preparingTimer = nullptr;
    // What the batch could not record in a folder's manifest, worded anew
    // each time the summary is shown.
    QVector<std::function<QString()>> manifestNotes;
    // The folders as set, and as the running or last batch found them.
    CopyFolders copyFolders;
    CopyFolders batchFolders;
    // The card as the last look after the batch found it; none until it comes.
    std::optional<CardCensus> verdict;
};
