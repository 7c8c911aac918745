#pragma once

#include "ArchiveOutcome.h"
#include "StoppableThread.h"

#include <QString>

#include <mutex>

// One archive run (ArchiveRun) on a thread of its own, so that rclone's
// steps never hold the window. Its progress comes as queued signals of plain
// values; the outcome waits under the lock until the owner's thread takes
// it. stop() ends the run at its next step, rclone's child with it.
class ArchiveThread : public StoppableThread
{
    Q_OBJECT

public:
    // The settings are the run's own copies: the window's may change meanwhile.
    ArchiveThread(const QString& root, const QString& remote, const QString& rcloneConfig,
                  const QString& bwlimit, QObject* parent = nullptr);
    // Stops the run and waits for it (a child of rclone's ends within its
    // grace period).
    ~ArchiveThread() override;

    // The run's outcome, once ended() has come.
    ArchiveOutcome takeOutcome();

signals:
    // Bytes of the files to send done so far and their total; the file
    // being sent, relative to the archived folder (empty between files).
    void progressed(qint64 done, qint64 total, const QString& file);
    // The run is over, stopped or not: the outcome is waiting.
    void ended();

protected:
    void work() override;

private:
    const QString root;
    const QString remote;
    const QString rcloneConfig;
    const QString bwlimit;
    std::mutex mutex;
    ArchiveOutcome outcome;
};
