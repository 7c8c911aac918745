#pragma once

#include "AfterCommand.h"
#include "BatchEngine.h"
#include "BatchOutcome.h"
#include "BatchRows.h"
#include "CardCensus.h"
#include "CopyFolders.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>

class AfterBatchCommand;
class BackgroundArchive;
class DetailsButton;
class QWidget;
class QTimer;
class ReportButton;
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
    // The command run after a batch that leaves every recording of the card
    // safe (its program and arguments; empty: none) and its time limit, from
    // the next batch's end on.
    void setAfterCommand(const QStringList& words, int limitMs);

    // The date and time the dive folder of the next batch is named by: the
    // clock's, unless handed in (tests).
    void setWallClock(std::function<QDateTime()> clock) { wallClock = std::move(clock); }
    // The engine, for what it knows of the running or last batch (its dive
    // folder and job).
    const BatchEngine* batch() const { return engine; }
    // The archive after each batch.
    BackgroundArchive* archiving() const { return archive; }

    // The camera and the folders of the next batch.
    void setCamera(const QString& cameraAddress, int cameraPort);
    void setFolders(const CopyFolders& folders);
    // A batch of the table's rows, highest first as given; each name once.
    // leadText, when given, starts the progress line for the whole batch.
    void start(const QList<int>& rows, const std::function<QString()>& leadText = nullptr);
    // The running or last batch was cancelled.
    bool cancelled() const;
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
    // The last batch's summary, whole, verdict first.
    QString summaryText() const;
    // The main folder's report of the last batch ("Open report" beside the
    // summary), empty when it has none.
    QString lastReport() const;
    void openReport();

signals:
    void runningChanged(bool running);
    // A file's progress is up: it takes the whole status bar until the
    // batch ends.
    void progressShown();
    // A file of the batch is in the folder.
    void fileStored();
    // The command after the batch has ended (its lines are in the details).
    void afterCommandEnded(const AfterCommand::Outcome& outcome);
    // The first look at the copies after a batch: the card's verdict.
    void verdictReached(const CardCensus& card);

private:
    void fileDone(const BatchOutcome& outcome);
    void refused(const BatchEngine::Refusal& why);
    void finished();
    // The batch is over, or never began: its controls go, the buttons come
    // back.
    void endShown();
    void hideCancelKeepingFocus();
    QString progressText() const;
    // The summary's start, never cut: the verdict, or that it is coming.
    QString verdictText() const;
    // The vehicle's type and versions as the link gave them; empty before it did.
    QString vehicleText() const;
    // At the first verdict after a batch: the command, when every recording
    // of the card is safe and the batch itself left nothing out.
    void runAfterCommand(const CardCensus& card);
    bool batchWhole() const;

    Ui_MainWindow* ui;
    StatusReporter* status;
    QWidget* window;
    DetailsButton* detailsButton = nullptr;
    ReportButton* reportButton = nullptr;
    BatchEngine* engine = nullptr;
    BatchRows rows;
    // The batch's main folder sent to the archive after it.
    BackgroundArchive* archive = nullptr;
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
    // The command after a safe batch, and what became of it after the last
    // batch.
    AfterBatchCommand* afterCommand = nullptr;
    // What leads the running batch's progress line; none for a click's batch.
    std::function<QString()> batchLead;
    std::function<QDateTime()> wallClock;
};
