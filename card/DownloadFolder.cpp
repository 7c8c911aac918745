#include "DownloadFolder.h"

#include "DownloadTarget.h"

QString DownloadFolder::path(const QString& setting)
{
    return setting.isEmpty() ? QString() : setting + QLatin1Char('/');
}

bool DownloadFolder::holds(const QString& folder, const QString& name, qint64 size)
{
    if (folder.isEmpty() || size <= 0 || name.isEmpty()) {
        return false;
    }
    return DownloadTarget::choose(folder, name, size).kind == DownloadTarget::AlreadyDownloaded;
}
