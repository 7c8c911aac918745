#pragma once

#include "CopyFolders.h"

#include <QString>
#include <QStringList>

// What the folders the copies go to are worth saying, the same in the window
// and in kelpy-offload, in the language of the translator in force (context
// "MainWindow").
namespace FolderWords {

// A sentence for each backup folder worth one ("The backup folder is not
// there: /media/usb (is the drive plugged in?)", one that is the download
// folder or another backup folder, one on a disk a folder before it is on),
// in the order set; with alertsOnly, only those that get no copy.
QStringList notes(const CopyFolders& folders, bool alertsOnly = false);
// Those sentences in one line; empty when there is nothing to say (no
// backup, or each on a disk of its own).
QString note(const CopyFolders& folders);
// The sentence of one backup folder as found.
QString note(const CopyFolders::BackupFolder& backup);
// The same from a state and the folder as set (a state that names no other
// folder: not there, or the download folder).
QString note(CopyFolders::Backup backup, const QString& folder);
// Some backup folder gets no copy: the window shows it in red.
bool alert(const CopyFolders& folders);
bool alert(CopyFolders::Backup backup);

} // namespace FolderWords
