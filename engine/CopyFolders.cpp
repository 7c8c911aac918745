/*
 * Sorts the backup folders by how each stands to the download folder and to the backups set before
 * it. The constructor takes the bare setting from asSet(), then goes through the backups in order,
 * comparing each with the places found so far by cleaned path, by inode and by device. The order
 * matters: the first folder on a device counts as the copy there, and later ones refer back to it.
 * folders(), safeIn() and the copy count then follow from the states alone, without looking at the
 * disk again.
 */
#include "CopyFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {
// Empty stays empty: a slash added to it would turn "not set" into the root folder.
QString withSlash(const QString& folder)
{
    if (folder.isEmpty()) {
        return folder;
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// stat() follows links, so a link yields the device and inode of the folder it leads to.
bool statOf(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The device of folder, or of the nearest folder above it that is there.
bool deviceOf(const QString& folder, dev_t& device)
{
    QString path = QFileInfo(folder).absoluteFilePath();
    for (;;) {
        struct stat st;
        if (statOf(path, st)) {
            device = st.st_dev;
            return true;
        }
        // With "/mnt/usb/rec" missing, the next tries are "/mnt/usb", "/mnt" and "/". The path of
        // "/" is "/" again, which ends the walk.
        const QString up = QFileInfo(path).path();
        if (up == path || up.isEmpty()) {
            return false;
        }
        path = up;
    }
}

// Building from the characters allocates a new buffer, where a plain QString copy would share the
// old one.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

// A folder a copy goes to, as looked at.
struct Place
{
    QString folder;
    bool isDownload = false;
    bool there = false; // stat() found a folder: inode is known
    bool onDevice = false;
    dev_t device = 0;
    ino_t inode = 0;
};
} // namespace

CopyFolders::CopyFolders(const QString& downloadFolder, const QString& backupFolder)
    : CopyFolders(downloadFolder,
                  backupFolder.isEmpty() ? QStringList() : QStringList{backupFolder})
{
}

CopyFolders::CopyFolders(const QString& downloadFolder, const QStringList& backupFolders)
{
    *this = asSet(downloadFolder, backupFolders);
    if (download.isEmpty()) {
        return;
    }
    // The folders that get a copy so far, the download folder first.
    QVector<Place> places;
    Place main;
    main.folder = download;
    main.isDownload = true;
    struct stat st;
    if (statOf(download, st)) {
        main.there = true;
        main.inode = st.st_ino;
    }
    // Works before the first download has made the folder, so a backup on the same disk is still
    // found to be OneDisk.
    main.onDevice = deviceOf(download, main.device);
    places << main;

    for (BackupFolder& backup : backupList) {
        const auto sameAs = [&backup](const Place& place, Backup state) {
            backup.state = state;
            backup.like = place.folder;
            backup.likeIsDownload = place.isDownload;
        };
        // One spelling of one path: the same folder even before it is made.
        bool found = false;
        for (const Place& place : places) {
            if (QDir::cleanPath(place.folder) == QDir::cleanPath(backup.folder)) {
                sameAs(place, Backup::SameFolder);
                found = true;
                break;
            }
        }
        // A folder set twice, the first time not there, is not there again.
        for (const BackupFolder& before : backupList) {
            if (found || &before == &backup) {
                break;
            }
            if (before.state == Backup::Absent &&
                QDir::cleanPath(before.folder) == QDir::cleanPath(backup.folder)) {
                backup.state = Backup::SameFolder;
                backup.like = before.folder;
                found = true;
            }
        }
        if (found) {
            continue;
        }
        // The folder the setting names, links followed: a link to the drive's
        // folder is that folder.
        struct stat there;
        if (!statOf(backup.folder, there) || !S_ISDIR(there.st_mode)) {
            backup.state = Backup::Absent;
            continue;
        }
        for (const Place& place : places) {
            // An inode number is unique only within its device, so both must match.
            if (place.there && place.device == there.st_dev && place.inode == there.st_ino) {
                sameAs(place, Backup::SameFolder);
                found = true;
                break;
            }
        }
        if (found) {
            continue;
        }
        // Apart until an earlier place shares the device. With the download folder on device 1 and
        // two backups on device 2, the first backup is Apart and the second OneDisk, like the
        // first: two copies.
        backup.state = Backup::Apart;
        for (const Place& place : places) {
            if (place.onDevice && place.device == there.st_dev) {
                sameAs(place, Backup::OneDisk);
                break;
            }
        }
        Place own;
        own.folder = backup.folder;
        own.there = true;
        own.onDevice = true;
        own.device = there.st_dev;
        own.inode = there.st_ino;
        // A OneDisk folder is added too, so that a later link to it is found to be SameFolder.
        places << own;
    }
    // Two folders on one device are one copy.
    copyCount = 1;
    for (const BackupFolder& backup : backupList) {
        copyCount += backup.state == Backup::Apart ? 1 : 0;
    }
}

CopyFolders CopyFolders::asSet(const QString& downloadFolder, const QStringList& backupFolders)
{
    CopyFolders set;
    set.download = withSlash(downloadFolder);
    for (const QString& folder : backupFolders) {
        if (!folder.isEmpty()) {
            BackupFolder backup;
            backup.folder = withSlash(folder);
            set.backupList << backup;
        }
    }
    set.copyCount = set.download.isEmpty() ? 0 : 1;
    return set;
}

CopyFolders CopyFolders::detached() const
{
    CopyFolders copy = *this;
    copy.download = ownCopy(download);
    // Iterating by non-const reference detaches the copied list first, so the new texts don't
    // reach this object's list.
    for (BackupFolder& backup : copy.backupList) {
        backup.folder = ownCopy(backup.folder);
        backup.like = ownCopy(backup.like);
    }
    return copy;
}

// Includes absent and repeated folders, so that now() looks at the whole setting again.
QStringList CopyFolders::backupFolders() const
{
    QStringList set;
    for (const BackupFolder& backup : backupList) {
        set << backup.folder;
    }
    return set;
}

// After asSet() no backup has been looked at, so only the download folder is returned.
QStringList CopyFolders::folders() const
{
    if (download.isEmpty()) {
        return {};
    }
    QStringList into{download};
    for (const BackupFolder& backup : backupList) {
        if (backup.state == Backup::Apart || backup.state == Backup::OneDisk) {
            into << backup.folder;
        }
    }
    return into;
}

// A SameFolder backup is left out because the folder it repeats is already in the list.
QStringList CopyFolders::safeIn() const
{
    if (download.isEmpty()) {
        return {};
    }
    QStringList in{download};
    for (const BackupFolder& backup : backupList) {
        if (backup.state == Backup::Apart || backup.state == Backup::OneDisk ||
            backup.state == Backup::Absent) {
            in << backup.folder;
        }
    }
    return in;
}

int CopyFolders::devicesOf(const QStringList& folders)
{
    QVector<dev_t> devices;
    for (const QString& folder : folders) {
        dev_t device = 0;
        // A folder for which no device can be found adds nothing to the count.
        if (!folder.isEmpty() && deviceOf(folder, device) && !devices.contains(device)) {
            devices << device;
        }
    }
    return int(devices.size());
}
