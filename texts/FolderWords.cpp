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

QString note(const CopyFolders& folders)
{
    return note(folders.backup(), folders.backupFolder());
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
    return alert(folders.backup());
}

bool alert(CopyFolders::Backup backup)
{
    return backup == CopyFolders::Backup::Absent || backup == CopyFolders::Backup::SameFolder;
}

} // namespace FolderWords
