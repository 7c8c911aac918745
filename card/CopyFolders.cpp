/*
 * Works out where copies go and how many separate devices hold them. The constructor looks at the
 * disk once and stores the result in state; folders(), safeIn() and copies() answer from that
 * alone, so they do not notice a drive that comes or goes later. devicesOf() looks at the disk on
 * each call.
 */
#include "CopyFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <sys/stat.h>

namespace {
QString withSlash(const QString& folder)
{
    // An empty setting must stay empty: with a slash added it would name the root folder.
    if (folder.isEmpty()) {
        return folder;
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool statOf(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The device of folder, or of the nearest folder above it that is there.
bool deviceOf(const QString& folder, dev_t& device)
{
    // Made absolute so that the climb passes through real parents: with /a/b/c and /a/b missing,
    // /a gives the device.
    QString path = QFileInfo(folder).absoluteFilePath();
    for (;;) {
        struct stat st;
        if (statOf(path, st)) {
            device = st.st_dev;
            return true;
        }
        const QString up = QFileInfo(path).path();
        // The root is its own parent, so the loop ends there even when nothing could be read.
        if (up == path || up.isEmpty()) {
            return false;
        }
        path = up;
    }
}
} // namespace

CopyFolders::CopyFolders(const QString& downloadFolder, const QString& backupFolder)
    : download(withSlash(downloadFolder)), backupSetting(withSlash(backupFolder))
{
    if (download.isEmpty() || backupSetting.isEmpty()) {
        return;
    }
    // One spelling of one path: the same folder even before it is made.
    if (QDir::cleanPath(download) == QDir::cleanPath(backupSetting)) {
        state = Backup::SameFolder;
        return;
    }
    // The folder the setting names, links followed: a link to the drive's
    // folder is that folder.
    struct stat backup;
    // This needs a successful stat first, as backup is filled only then; the comparisons below
    // rely on it.
    if (!statOf(backupSetting, backup) || !S_ISDIR(backup.st_mode)) {
        state = Backup::Absent;
        return;
    }
    struct stat main;
    // Inode numbers are unique only within one device, so both must match. A download folder not
    // made yet fails the stat and goes on to the device comparison.
    if (statOf(download, main) && main.st_dev == backup.st_dev && main.st_ino == backup.st_ino) {
        state = Backup::SameFolder;
        return;
    }
    // Taken through deviceOf() rather than main, which holds nothing when the download folder is
    // missing.
    dev_t mainDevice = 0;
    state = deviceOf(download, mainDevice) && mainDevice == backup.st_dev ? Backup::OneDisk
                                                                          : Backup::Apart;
}

CopyFolders CopyFolders::asSet(const QString& downloadFolder, const QString& backupFolder)
{
    // The state stays None, so folders() names just the download folder until now() has looked.
    CopyFolders set;
    set.download = withSlash(downloadFolder);
    set.backupSetting = withSlash(backupFolder);
    return set;
}

QStringList CopyFolders::folders() const
{
    if (download.isEmpty()) {
        return {};
    }
    if (state == Backup::Apart || state == Backup::OneDisk) {
        return {download, backupSetting};
    }
    return {download};
}

QStringList CopyFolders::safeIn() const
{
    // An absent backup folder is added here but not in folders(), so nothing is copied to it while
    // it is still required for safety.
    if (!download.isEmpty() && state == Backup::Absent) {
        return {download, backupSetting};
    }
    return folders();
}

int CopyFolders::copies() const
{
    if (download.isEmpty()) {
        // Apart is set only when both folders are, so this gives 2 for it and 1 for every other
        // state.
        return 0;
    }
    // Two folders on one device are one copy.
    return state == Backup::Apart ? int(folders().size()) : 1;
}

int CopyFolders::devicesOf(const QStringList& folders)
{
    QVector<dev_t> devices;
    for (const QString& folder : folders) {
        dev_t device = 0;
        // Each device is entered once: three folders on two devices give 2. A folder whose device
        // cannot be found adds none.
        if (!folder.isEmpty() && deviceOf(folder, device) && !devices.contains(device)) {
            devices << device;
        }
    }
    return int(devices.size());
}
