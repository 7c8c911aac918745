#pragma once

#include "BatchOutcome.h"
#include "BatchProgress.h"
#include "CardCensus.h"

#include <QString>
#include <QStringList>
#include <QVector>

// How a download batch is worded, the same in the window and in
// kelpy-offload, in the language of the translator in force (context
// "MainWindow").
namespace BatchWords {

// "F0006.MP4 · file 2 of 5 · 1.2 MB of 10.0 MB · 940.5 KB/s · 16 s left".
// While the batch waits for the camera, the speed and time left give way to
// "Waiting for the camera… (no data for 12 s) · " in front.
QString progress(const BatchProgress& now);
// "Preparing…": the batch looks at its folders before its first file (and
// progress() says only that meanwhile).
QString preparing();
// "Waiting for the camera… (no data for 12 s)".
QString waiting(qint64 sinceDataMs);
// "Downloaded 3 of 5 · 1 already downloaded · 1 failed: F0006.MP4 (...)".
// With a backup folder, "· 2 copied to the backup folder" when some file was
// fetched for the backup alone: that count is of every copy stored there now.
QString summary(const QVector<BatchOutcome>& outcomes, bool cancelled);
// The folder the batch stored into under each folder (relative to it).
QString diveFolder(const QString& folder);
// Whether the card may be formatted now, counted as the Format question
// counts (CardCensus): "Safe to format: 11 of 11" or "3 of 11 not safe".
QString verdict(const CardCensus& card);
// The verdict and the first names that are not safe: "3 of 11 not safe:
// A.MP4, B.MP4, C.MP4"; it starts with verdict().
QString verdictNamed(const CardCensus& card);
// In the verdict's place until the look at the copies comes.
QString checkingCopies();
// Why a file failed (a DownloadOutcome::Reason and its numbers).
QString reason(int code, qint64 detail, qint64 otherDetail);
// Each recorded copy of the file that read back other than its record, and
// where the good copy is now: "the copy under F0006.MP4 differs from its
// record (disk fault?); the good copy is now F0006-1.MP4".
QStringList changedCopies(const BatchOutcome& outcome);
// Why a batch did not start: another program holds the download folder's
// lock (FolderLock).
QString folderBusy();
// Why a batch did not start: the folders' free space cannot hold it. "The
// download needs 2.0 GB, 1.0 GB free in /media/usb/dives: nothing was
// fetched." (folder as it is to be shown).
QString noRoom(qint64 needed, qint64 available, const QString& folder);
// Why a batch did not start: one folder is among its folders twice.
QString sameFolderTwice(const QString& folder);
// "512 B", "1.5 KB", "3.2 GB".
QString bytes(qint64 count);
// "42 s", "3 min 07 s", "1 h 05 min".
QString duration(qint64 seconds);

} // namespace BatchWords
