#pragma once

#include "CopyFolders.h"

#include <QString>
#include <QStringList>

// The settings a command runs with, and the folders it works in.
class OffloadSettings
{
public:
    // Reads the settings file (config: the --config value, empty for the
    // user's own file) and the download folder (given: --to, or verify's
    // folder, empty for the setting's). False after saying why: a file that
    // cannot be read or whose values are refused would leave the built-in
    // vehicle addresses in force, so nothing runs.
    bool load(const QString& config, const QString& given);

    // A folder as a person reads it: cleaned, and under the home folder
    // "~/...", as the settings take it.
    static QString shown(const QString& folder);

    // The download folder, ending in "/" (empty when there is none), and
    // every folder the copies go to, it first, then the settings' backups.
    QString folder;
    QStringList copyFolders;
    // The folders as set, as found when the command line was read.
    CopyFolders found;

private:
    // False (and said) when the settings file is not a readable regular
    // file; the user's own file may be missing (the defaults, as the window).
    static bool fileUsable(const QString& given);
};
