/*
 * Archives a stored batch's folder in the background, one run at a time, and shows its progress in
 * the status bar. batchStored() starts a thread or, while one exists, queues the folder; the
 * thread's signals lead to progressed() and ended(), and ended() keeps the outcome for lines() and
 * starts the queued folder. The thread pointer doubles as the running flag, so it must be null
 * exactly when no run is on.
 */
#include "BackgroundArchive.h"

#include "ArchiveThread.h"
#include "ArchiveWords.h"
#include "BatchWords.h"
#include "Settings.h"
#include "WindowWords.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace {
// Below this much time since the first byte the speed says nothing yet.
constexpr qint64 SpeedAfterMs = 500;
constexpr qint64 MsPerSecond = 1000;
} // namespace

BackgroundArchive::BackgroundArchive(QStatusBar* bar, QObject* parent) : QObject(parent)
{
    label = new QLabel(bar);
    label->setObjectName(QStringLiteral("labelArchiveProgress"));
    cancelButton = new QPushButton(bar);
    cancelButton->setObjectName(QStringLiteral("pushButtonCancelArchive"));
    bar->addPermanentWidget(label);
    bar->addPermanentWidget(cancelButton);
    label->hide();
    cancelButton->hide();
    connect(cancelButton, &QPushButton::clicked, this, &BackgroundArchive::cancel);
    retranslate();
}

BackgroundArchive::~BackgroundArchive()
{
    // ArchiveThread's destructor stops the run and waits for it; deleting null does nothing.
    delete thread;
}

void BackgroundArchive::batchStored(const QString& folder)
{
    if (Settings::current().archiveRemote.isEmpty()) {
        return;
    }
    if (thread != nullptr) {
        // There is one slot: a second folder arriving during the same run replaces the first.
        queued = folder;
        return;
    }
    start(folder);
}

void BackgroundArchive::start(const QString& folder)
{
    // Read at each start, so a queued run uses the settings in force when it begins, not those of
    // the batch that queued it.
    const Settings set = Settings::current();
    remote = set.archiveRemote;
    thread = new ArchiveThread(folder, remote, set.archiveRcloneConfig, set.archiveBwlimit, this);
    connect(thread, &ArchiveThread::progressed, this, &BackgroundArchive::progressed);
    connect(thread, &ArchiveThread::ended, this, &BackgroundArchive::ended);
    cancelling = false;
    done = total = 0;
    file.clear();
    // -1 means no file has been named yet, so the clock has not been started and must not be read.
    firstDone = -1;
    last.reset();
    showProgress();
    label->show();
    cancelButton->setEnabled(true);
    cancelButton->show();
    thread->start();
    emit runningChanged(true);
}

void BackgroundArchive::cancel()
{
    if (thread == nullptr) {
        return;
    }
    cancelling = true;
    // A cancelled run takes what was queued with it.
    queued.clear();
    cancelButton->setEnabled(false);
    showProgress();
    // This only asks the run to stop: thread stays set, and running() true, until ended() arrives.
    thread->stop();
}

void BackgroundArchive::progressed(qint64 doneNow, qint64 totalNow, const QString& fileNow)
{
    // The first progress that names a file sets the baseline. Bytes already counted as done by
    // then are left out of the speed, which would otherwise start far too high.
    if (firstDone < 0 && !fileNow.isEmpty()) {
        firstDone = doneNow;
        clock.start();
    }
    done = doneNow;
    total = totalNow;
    file = fileNow;
    showProgress();
}

void BackgroundArchive::showProgress()
{
    if (cancelling) {
        label->setText(WindowWords::tr("Cancelling the archive…"));
        return;
    }
    // No total is known yet, as right after start(), so there are no figures to show.
    if (total <= 0) {
        label->setText(WindowWords::tr("Archive: looking at %1…").arg(remote));
        return;
    }
    const qint64 ms = firstDone >= 0 ? clock.elapsed() : 0;
    // With 10,000,000 bytes done at the baseline, 30,000,000 now and 4000 ms gone, this gives
    // 20,000,000 * 1000 / 4000 = 5,000,000 bytes per second. A speed of 0 means unknown and also
    // keeps the division below from being reached.
    const qint64 speed = ms >= SpeedAfterMs ? (done - firstDone) * MsPerSecond / ms : 0;
    // The time left is rounded up by adding speed - 1: 10 bytes at 4 per second give 13 / 4 = 3
    // seconds, not 2.
    const QString figures =
        speed > 0
            ? WindowWords::tr("Archive: %1 of %2, %3/s, %4 left")
                  .arg(BatchWords::bytes(done), BatchWords::bytes(total), BatchWords::bytes(speed),
                       BatchWords::duration((total - done + speed - 1) / speed))
            : WindowWords::tr("Archive: %1 of %2")
                  .arg(BatchWords::bytes(done), BatchWords::bytes(total));
    label->setText(file.isEmpty() ? figures : figures + QStringLiteral(" (") + file + ')');
}

void BackgroundArchive::ended()
{
    // The outcome must be taken first, as it lives in the thread object deleted next.
    const ArchiveOutcome outcome = thread->takeOutcome();
    // Its run is over: the deletion does not wait.
    delete thread;
    thread = nullptr;
    label->hide();
    cancelButton->hide();

    last = outcome;
    lastRemote = remote;
    emit runningChanged(false);
    if (!queued.isEmpty()) {
        const QString next = queued;
        // Emptied before the start, so that the same folder is not archived again when the next
        // run ends.
        queued.clear();
        start(next);
    }
}

QStringList BackgroundArchive::lines() const
{
    // start() resets last, so a queued run that follows at once makes this empty again until it
    // ends.
    if (!last) {
        return {};
    }
    QStringList lines{WindowWords::tr("Archive to %1:").arg(lastRemote)};
    for (const ArchiveFile& one : last->files) {
        lines << ArchiveWords::fileLine(one);
    }
    for (const ArchiveOutcome::FolderProblem& problem : last->problems) {
        lines << ArchiveWords::problem(problem);
    }
    // One literal, as the translation table finds it.
    // clang-format off
    lines << (last->stopped ? WindowWords::tr("The archive was cancelled: the next run sends what is not checked there yet.")
                            : ArchiveWords::summary(*last));
    // clang-format on
    return lines;
}

void BackgroundArchive::retranslate()
{
    cancelButton->setText(WindowWords::tr("Cancel archive"));
    if (thread != nullptr) {
        showProgress();
    }
}
