#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// The folders a recording's copies go to, as the file system has them when
// the object is made: the download folder (made by the first download when
// it is missing) and the backup folders, which the program never makes: a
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
        None,       // not looked at, or no download folder
        Apart,      // a folder on a device no other copy is on
        OneDisk,    // a folder of its own on the device of a folder before it
        Absent,     // not there, or not a folder: no copy goes there
        SameFolder, // a folder before it (the download folder or a backup)
    };

    // One backup folder as set, and how it was found.
    struct BackupFolder
    {
        QString folder; // as set, ending in "/"
        Backup state = Backup::None;
        // OneDisk: the folder before it on the same device; SameFolder: the
        // folder it is. Either the download folder or a backup folder as set.
        QString like;
        bool likeIsDownload = false;
    };

    CopyFolders() = default;
    // The settings' folders, with or without a trailing "/"; empty: none.
    // Backups in the order set (an empty one is left out).
    CopyFolders(const QString& downloadFolder, const QStringList& backupFolders);
    // One backup folder; empty: none.
    CopyFolders(const QString& downloadFolder, const QString& backupFolder);

    // The setting alone, not looked at (every state None): for a thread that
    // looks with now() where a slow disk holds no window.
    static CopyFolders asSet(const QString& downloadFolder, const QStringList& backupFolders);

    // The same setting, looked at again.
    CopyFolders now() const { return CopyFolders(download, backupFolders()); }
    // The same, sharing no text with this one: for another thread.
    CopyFolders detached() const;

    // As set, each ending in "/" (empty when not set).
    QString downloadFolder() const { return download; }
    QStringList backupFolders() const;
    const QVector<BackupFolder>& backups() const { return backupList; }
    // The folders the copies go to, each ending in "/": the download folder,
    // then each backup folder that is there and a folder of its own, in the
    // order set. No download folder: none.
    QStringList folders() const;
    // The folders a recording must be verified in to be safe: those the
    // copies go to, and each backup folder that is set but not there (the
    // copy the pilot asked for is not made, so nothing is safe until the
    // drive is back and a batch has stored there).
    QStringList safeIn() const;
    // How many copies a recording has once it is in every folder: the
    // folders' devices (folders on one device hold one copy).
    int copies() const { return copyCount; }

    // How many devices the folders are on; a folder not there yet counts by
    // the nearest folder above it that is (where it would be made), and an
    // empty one not at all.
    static int devicesOf(const QStringList& folders);

private:
    QString download;
    QVector<BackupFolder> backupList;
    int copyCount = 0;
};

Q_DECLARE_METATYPE(CopyFolders)
