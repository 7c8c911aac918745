#pragma once

#include <QString>

// The folder where downloaded recordings go: "DCIM" on the user's desktop.
class DownloadFolder
{
public:
    // The folder's path with a trailing "/", or empty when there is no
    // desktop folder (never a DCIM folder at the file system's root).
    static QString path();
    // True when the folder holds the recording: a file of that name with
    // exactly the camera's size in bytes. A size below 0 (not known) never
    // matches.
    static bool holds(const QString& name, qint64 size);
};
