/*
 * Words the state of each backup folder and decides which states deserve an alert. notes() walks
 * the backups in order, asks note() for a sentence and drops the empty ones. note() for one backup
 * either names two backup folders or passes on to the overload that knows only a state and a
 * folder. An empty string means there is nothing to say, so a new state needs both its sentence
 * here and a decision in alert().
 */
#include "FolderWords.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

namespace FolderWords {

QStringList notes(const CopyFolders& folders, bool alertsOnly)
{
    QStringList said;
    for (const CopyFolders::BackupFolder& backup : folders.backups()) {
        const QString line = note(backup);
        // With alertsOnly a OneDisk folder is dropped here although it has a sentence.
        if (!line.isEmpty() && (!alertsOnly || alert(backup.state))) {
            said << line;
        }
    }
    return said;
}

QString note(const CopyFolders& folders)
{
    return notes(folders).join(QLatin1Char(' '));
}

QString note(const CopyFolders::BackupFolder& backup)
{
    // Only a clash with another backup folder has two names to show; the other cases are worded
    // from the state alone.
    if (backup.likeIsDownload || backup.like.isEmpty()) {
        return note(backup.state, backup.folder);
    }
    // As the settings write them: no trailing "/".
    const QString folder = QDir::cleanPath(backup.folder);
    const QString other = QDir::cleanPath(backup.like);
    switch (backup.state) {
    case CopyFolders::Backup::SameFolder:
        return tr("The backup folder %1 is the backup folder %2 again: it counts once.")
            .arg(folder, other);
    // The folder it is like comes first here, the other way round from SameFolder: for /media/b
    // like /media/a the sentence reads "/media/a and /media/b".
    case CopyFolders::Backup::OneDisk:
        // One literal, as the translation table finds it.
        // clang-format off
        return tr("The backup folders %1 and %2 are on one disk: 2 copies on one disk count as one.").arg(other, folder);
        // clang-format on
    case CopyFolders::Backup::None:
    case CopyFolders::Backup::Apart:
    case CopyFolders::Backup::Absent:
        break;
    }
    return note(backup.state, backup.folder);
}

QString note(CopyFolders::Backup state, const QString& folder)
{
    // As the settings write it: no trailing "/".
    const QString backup = QDir::cleanPath(folder);
    switch (state) {
    case CopyFolders::Backup::Absent:
        return tr("The backup folder is not there: %1 (is the drive plugged in?)").arg(backup);
    case CopyFolders::Backup::SameFolder:
        return tr("There is one copy: the backup folder is the download folder (%1).").arg(backup);
    case CopyFolders::Backup::OneDisk:
        // One literal, as the translation table finds it.
        // clang-format off
        return tr("The backup folder %1 is on the download folder's disk: 2 copies on one disk count as one.").arg(backup);
        // clang-format on
    case CopyFolders::Backup::None:
    case CopyFolders::Backup::Apart:
        break;
    }
    return QString();
}

bool alert(const CopyFolders& folders)
{
    for (const CopyFolders::BackupFolder& backup : folders.backups()) {
        if (alert(backup.state)) {
            return true;
        }
    }
    return false;
}

bool alert(CopyFolders::Backup backup)
{
    // OneDisk is no alert: the folder still gets its copy, which just does not count as a further
    // one.
    return backup == CopyFolders::Backup::Absent || backup == CopyFolders::Backup::SameFolder;
}

} // namespace FolderWords
