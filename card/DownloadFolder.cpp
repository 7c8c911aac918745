/*
 * Judges a recording present when DownloadTarget, given the manifest's records, finds it already
 * downloaded, so path()'s trailing slash must be on the folder passed in.
 */
#include "DownloadFolder.h"

#include "DownloadTarget.h"
#include "ManifestHistory.h"
#include "RecordedCopies.h"

QString DownloadFolder::path(const QString& setting)
{
    return setting.isEmpty() ? QString() : setting + QLatin1Char('/');
}

bool DownloadFolder::holds(const QString& folder, const QString& name, qint64 size)
{
    // Tested before the manifest is read, so a query that cannot match costs no read.
    if (folder.isEmpty() || size <= 0 || name.isEmpty()) {
        return false;
    }
    return holds(folder, RecordedCopies::of(ManifestHistory::read(folder)), name, size);
}

bool DownloadFolder::holds(const QString& folder, const RecordedCopies& recorded,
                           const QString& name, qint64 size)
{
    // Repeated because callers holding a manifest enter here directly.
    if (folder.isEmpty() || size <= 0 || name.isEmpty()) {
        return false;
    }
    return DownloadTarget::choose(folder, name, size, DownloadTarget::Information,
                                  recorded.predicate())
               .kind == DownloadTarget::AlreadyDownloaded;
}
