#pragma once

#include <QString>
#include <QStringList>

// The folders a recording's copies go to, as the file system has them when
// the object is made: the download folder (made by the first download when
// it is missing) and the backup folder, which the program never makes: a
// backup drive that is not plugged in leaves an empty mount point, or
// nothing, where the folder was, and a folder made there would put the
// "backup" on the computer's own disk. Folders are compared as the file
// system sees them (device and inode), so that a link or another spelling
// of one folder is that folder; and copies on one device are one copy,
// however many folders hold them. Make a fresh one (now()) for each batch
// and each question: a drive comes and goes.
class CopyFolders
{
public:
    enum class Backup
    {
        None,       // no backup folder is set (or no download folder)
        Apart,      // a folder on another device than the download folder's
        OneDisk,    // a folder of its own on the download folder's device
        Absent,     // not there, or not a folder: no copy goes there
        SameFolder, // the download folder itself, by another spelling
    };

    CopyFolders() = default;
    // The settings' folders, with or without a trailing "/"; empty: none.
    CopyFolders(const QString& downloadFolder, const QString& backupFolder);

    // The setting alone, not looked at (backup() is None): for a thread that
    // looks with now() where a slow disk holds no window.
    static CopyFolders asSet(const QString& downloadFolder, const QString& backupFolder);

    // The same setting, looked at again.
    CopyFolders now() const { return CopyFolders(download, backupSetting); }

    // As set, each ending in "/" (empty when not set).
    QString downloadFolder() const { return download; }
    QString backupFolder() const { return backupSetting; }
    Backup backup() const { return state; }
    // The folders the copies go to, each ending in "/": the download folder,
    // then the backup folder when it is there and a folder of its own. No
    // download folder: none.
    QStringList folders() const;
    // The folders a recording must be verified in to be safe: those the
    // copies go to, and a backup folder that is set but not there (the
    // second copy the pilot asked for is not made, so nothing is safe
    // until the drive is back and the batch has stored there).
    QStringList safeIn() const;
    // How many copies a recording has once it is in every folder: the
    // folders' devices (folders on one device hold one copy).
    int copies() const;

    // How many devices the folders are on; a folder not there yet counts by
    // the nearest folder above it that is (where it would be made), and an
    // empty one not at all.
    static int devicesOf(const QStringList& folders);

private:
    QString download;
    QString backupSetting;
    Backup state = Backup::None;
};
