#pragma once

#include "BatchOutcome.h"
#include "CameraFault.h"

#include <QString>
#include <QStringList>

// What kelpy-offload says beyond the batch's words and the card's questions,
// in the language of the translator in force (context "MainWindow"). The
// card's outcomes are worded as the window words them.
namespace OffloadWords {

// "F0006.MP4: downloaded", "F0006.MP4: stored as F0006(1).MP4",
// "F0006.MP4: failed: the connection was lost", ...
// A recorded copy found changed on the disk follows: "F0006.MP4: stored
// as F0006-1.MP4 · the copy under F0006.MP4 differs from its record (disk
// fault?); the good copy is now F0006-1.MP4".
QString outcomeLine(const BatchOutcome& outcome);
// The same without the name: "stored as F0006-1.MP4 · ...".
QString outcomeWord(const BatchOutcome& outcome);
// After a batch's summary: "Report: /media/usb/dives/0003_..._report.html".
QString reportAt(const QString& path);
// What a file's end says on the error output: each recorded copy found
// changed, "F0006.MP4: the copy under F0006.MP4 differs from ...".
QStringList warnings(const BatchOutcome& outcome);
// The list table's heads: name, date, size, duration, downloaded.
QStringList listHeads();
QString yes();
QString no();
// After the question that a missing --yes answers with "no".
QString refusedWithoutYes();
// After the question that --yes answered while a recording is not safe.
QString refusedNotSafe();
// The folder lock held by another program: "another copy of the program is
// downloading into ~/Desktop/DCIM" (folder as it is to be shown).
QString folderBusy(const QString& folder);
// Before the lines of each folder when verify checks more than one.
QString verifyHead(const QString& folder);

// Why a settings file cannot be used at all.
enum class FileProblem
{
    Missing,    // nothing there, or a link to nothing
    NotRegular, // a folder, a FIFO, a device
    Unreadable, // error: the errno of the open or the read
};
// "the settings file FILE cannot be read: there is no such file".
QString settingsFileUnusable(const QString& file, FileProblem problem, int error = 0);
// A value of the settings file that its rules refuse, by the rule of the
// key: "FILE: camera/port must be a port from 1 to 65535. It says "x"."
QString settingRefused(const QString& file, const QString& key, const QString& value);

// Usage errors, each followed by the usage text.
QString unknownCommand(const QString& command);
QString unknownOption(const QString& option);
QString needsValue(const QString& option);
QString notOnCard(const QString& name);
QString unexpectedArgument(const QString& argument);
QString nothingToDownload();
QString allAndNames();
// The folder template uses {job} and no --job was given.
QString jobNeeded();
QString deleteNeedsNames();
QString notAbsoluteFolder(const QString& folder);

} // namespace OffloadWords
