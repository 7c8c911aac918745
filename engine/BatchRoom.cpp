/*
 * Works out how many bytes a batch still has to write into a folder and sets them beside the
 * folder's free bytes. in() does this for one folder, reading its manifest history once and
 * matching each file against it. of() calls it folder by folder, the main one first, and stops at
 * a backup that is short.
 */
#include "BatchRoom.h"

#include "DownloadTarget.h"
#include "FolderSpace.h"
#include "ManifestHistory.h"
#include "PartFile.h"
#include "RecordedCopies.h"

#include <QFileInfo>

BatchRoom BatchRoom::of(const QStringList& folders, const QVector<BatchFile>& files,
                        const FolderSpace::Look& free)
{
    const BatchRoom main = in(folders.value(0), files, free);
    for (int i = 1; i < folders.size(); ++i) {
        const BatchRoom backup = in(folders.at(i), files, free);
        if (!backup.enough()) {
            return backup;
        }
    }
    return main;
}

BatchRoom BatchRoom::in(const QString& into, const QVector<BatchFile>& files,
                        const FolderSpace::Look& free)
{
    BatchRoom room;
    room.folder = into;
    // No folder leaves needed at 0 and available at -1, which enough() accepts.
    if (into.isEmpty()) {
        return room;
    }
    const DownloadTarget::Recorded recorded =
        RecordedCopies::of(ManifestHistory::read(into)).predicate();
    for (const BatchFile& file : files) {
        if (file.size <= 0) {
            continue;
        }
        const DownloadTarget target =
            DownloadTarget::choose(into, file.name, file.size, DownloadTarget::Information,
                                   recorded, QStringList(), file.recorded);
        if (target.kind == DownloadTarget::AlreadyDownloaded) {
            continue;
        }
        const QFileInfo part(into + QLatin1String(PartFile::FolderName) + QLatin1Char('/') +
                             PartFile::resumableName(file.name, file.size, file.recorded));
        // A part counts for no more than its file's size, so no file lowers the sum: size 1000
        // with a part of 300 adds 700, with a part of 1200 it adds 0.
        const qint64 kept = part.isFile() ? qMin(part.size(), file.size) : 0;
        room.needed += file.size - kept;
    }
    room.available = free ? free(into) : FolderSpace::available(into);
    return room;
}
