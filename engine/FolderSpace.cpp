/*
 * Climbs from the folder to the nearest directory that exists and asks statvfs() there.
 */
#include "FolderSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

qint64 FolderSpace::available(const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        // The root is its own parent, so the climb ends here instead of looping.
        if (parent == path) {
            return -1;
        }
        path = parent;
    }
    struct statvfs fs;
    if (path.isEmpty() || ::statvfs(QFile::encodeName(path).constData(), &fs) != 0) {
        return -1;
    }
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}
