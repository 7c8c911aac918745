/*
 * Turns the folder setting into a path prefix and tells whether a recording is already stored, by
 * asking DownloadTarget::choose what a download would do and accepting one of its answers.
 */
#include "DownloadFolder.h"

#include "DownloadTarget.h"
#include "ManifestHistory.h"
#include "RecordedCopies.h"

QString DownloadFolder::path(const QString& setting)
{
    return setting.isEmpty() ? QString() : setting + QLatin1Char('/');
}

bool DownloadFolder::holds(const QString& folder, const QString& name, qint64 size,
                           const QDateTime& recorded)
{
    // Tested before the overload tests it again, so that a hopeless query reads no manifest.
    if (folder.isEmpty() || size <= 0 || name.isEmpty()) {
        return false;
    }
    return holds(folder, RecordedCopies::of(ManifestHistory::read(folder)), name, size, recorded);
}

bool DownloadFolder::holds(const QString& folder, const RecordedCopies& recorded,
                           const QString& name, qint64 size, const QDateTime& cameraDate)
{
    if (folder.isEmpty() || size <= 0 || name.isEmpty()) {
        return false;
    }
    // Compare gives false too: a file of the right size still to be compared is not held.
    return DownloadTarget::choose(folder, name, size, DownloadTarget::Information,
                                  recorded.predicate(), QStringList(), cameraDate)
               .kind == DownloadTarget::AlreadyDownloaded;
}
