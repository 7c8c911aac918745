#pragma once

#include "ArchiveOutcome.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ArchiveThread;
class QLabel;
class QPushButton;
class QStatusBar;

// The archive after a batch: when archive/remote is set, the batch's main
// folder (its new dive folder and whatever an earlier run left) goes to the
// remote on a thread of its own (ArchiveThread). Its progress has a place
// of its own in the status bar (bytes, speed, time left) with a Cancel of its
// own, and its outcome comes in lines for the batch's details. A batch that
// ends while a run is on queues its folder for the run after.
class BackgroundArchive : public QObject
{
    Q_OBJECT

public:
    BackgroundArchive(QStatusBar* bar, QObject* parent = nullptr);
    // Stops a run in progress and waits for it.
    ~BackgroundArchive() override;

    // A batch stored or verified files in folder: archived, when a remote is
    // set (read now).
    void batchStored(const QString& folder);
    bool running() const { return thread != nullptr; }
    // Ends the run in progress at its next step; its outcome still comes.
    void cancel();
    // What became of the last run; empty while one runs or before any.
    QStringList lines() const;
    void retranslate();

signals:
    void runningChanged(bool running);

private:
    void start(const QString& folder);
    void progressed(qint64 done, qint64 total, const QString& file);
    void ended();
    void showProgress();

    QLabel* label = nullptr;
    QPushButton* cancelButton = nullptr;
    ArchiveThread* thread = nullptr;
    QString remote;
    // A folder whose batch ended while a run was on: the next run's.
    QString queued;
    bool cancelling = false;
    qint64 done = 0;
    qint64 total = 0;
    QString file;
    // Since the run's first byte, for its speed.
    QElapsedTimer clock;
    qint64 firstDone = -1;
    // The last run's outcome and its remote, worded when asked.
    std::optional<ArchiveOutcome> last;
    QString lastRemote;
};
