#pragma once

#include <QDateTime>
#include <QString>

class RecordedCopies;

// The folder where downloaded recordings go: the download/folder setting, by
// default "DCIM" on the user's desktop.
class DownloadFolder
{
public:
    // The folder's path with a trailing "/" for the setting's value (the
    // settings' downloadFolder), or empty when there is none (no desktop and
    // no setting: never a DCIM folder at the file system's root).
    static QString path(const QString& setting);
    // True when folder (ending in "/") holds the recording, as the download
    // sees it: a file of that name, or of a numbered name beside it, with
    // exactly the camera's size in bytes that the folder's manifest records
    // with that size and modification time, dated by the camera's date of
    // the recording (DownloadTarget). A size below 1 (not known, or the
    // information's 0, which says nothing), or no date, never matches.
    // Reads the folder's manifest each time.
    static bool holds(const QString& folder, const QString& name, qint64 size,
                      const QDateTime& recorded);
    // The same against the folder's manifest read before.
    static bool holds(const QString& folder, const RecordedCopies& recorded, const QString& name,
                      qint64 size, const QDateTime& cameraDate);
};
