#pragma once

#include "CopyFolders.h"

#include <QString>

// What the folders the copies go to are worth saying, the same in the window
// and in kelpy-offload, in the language of the translator in force (context
// "MainWindow").
namespace FolderWords {

// "The backup folder is not there: /media/usb (is the drive plugged in?)",
// the backup folder being the download folder, or the two on one disk;
// empty when there is nothing to say (no backup, or one on a disk of its own).
QString note(const CopyFolders& folders);
// The same from the backup's state and its folder as set.
QString note(CopyFolders::Backup backup, const QString& folder);
// The note says that the backup gets no copy: the window shows it in red.
bool alert(const CopyFolders& folders);
bool alert(CopyFolders::Backup backup);

} // namespace FolderWords
