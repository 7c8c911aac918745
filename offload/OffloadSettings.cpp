#include "OffloadSettings.h"

#include "DownloadFolder.h"
#include "OffloadHelp.h"
#include "OffloadWords.h"
#include "Settings.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OffloadSettings::load(const QString& config, const QString& given)
{
    if (!fileUsable(config)) {
        return false;
    }
    Settings::useFile(config);
    const Settings settings = Settings::current();
    if (!settings.refusals.isEmpty()) {
        for (const Settings::Refusal& refusal : settings.refusals) {
            OffloadHelp::error(
                OffloadWords::settingRefused(Settings::filePath(), refusal.key, refusal.value));
        }
        return false;
    }
    // As the setting is read: absolute, or "~/..." under the home folder.
    QString setting = settings.downloadFolder;
    if (!given.isEmpty()) {
        QString text = given;
        if (text.startsWith(QLatin1String("~/"))) {
            text = QDir::homePath() + text.mid(1);
        }
        if (!QDir::isAbsolutePath(text)) {
            OffloadHelp::usageError(OffloadWords::notAbsoluteFolder(given));
            return false;
        }
        setting = QDir::cleanPath(text);
    }
    folder = DownloadFolder::path(setting);
    // The backup drive as it is now: never made, and counted only when it
    // is a folder of its own.
    found = CopyFolders(folder, settings.backupFolders);
    copyFolders = found.folders();
    return true;
}

QString OffloadSettings::shown(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    const QString home = QDir::homePath();
    if (path == home) {
        return QStringLiteral("~");
    }
    if (path.startsWith(home + QLatin1Char('/'))) {
        return QLatin1Char('~') + path.mid(home.size());
    }
    return path;
}

bool OffloadSettings::fileUsable(const QString& given)
{
    const QString path = given.isEmpty() ? Settings::filePath() : given;
    const QByteArray name = QFile::encodeName(path);
    using Problem = OffloadWords::FileProblem;
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        // The user's own file is made by the first save: until then, the
        // defaults, as the window has them.
        if (given.isEmpty() && missing) {
            return true;
        }
        OffloadHelp::error(OffloadWords::settingsFileUnusable(
            path, missing ? Problem::Missing : Problem::Unreadable, error));
        return false;
    }
    // Never opened otherwise: a FIFO would hold the command.
    if (!S_ISREG(st.st_mode)) {
        OffloadHelp::error(OffloadWords::settingsFileUnusable(path, Problem::NotRegular));
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    char byte = 0;
    const bool read = fd >= 0 && ::read(fd, &byte, 1) >= 0;
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!read) {
        OffloadHelp::error(OffloadWords::settingsFileUnusable(path, Problem::Unreadable, error));
        return false;
    }
    return true;
}
