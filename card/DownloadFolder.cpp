#include "DownloadFolder.h"

#include "DownloadTarget.h"
#include "Settings.h"

QString DownloadFolder::path()
{
    const QString folder = Settings::current().downloadFolder;
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
}

bool DownloadFolder::holds(const QString& name, qint64 size)
{
    const QString folder = path();
    if (folder.isEmpty() || size <= 0 || name.isEmpty()) {
        return false;
    }
    return DownloadTarget::choose(folder, name, size).kind == DownloadTarget::AlreadyDownloaded;
}
