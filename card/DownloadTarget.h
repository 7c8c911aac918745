#pragma once

#include <QString>
#include <QtGlobal>

// Where a recording goes in the download folder. A file that is already
// there with the camera's exact size is the recording, downloaded before: it
// is not fetched again. A size of 0 from the information reply says nothing
// (a camera gives it for a recording it has not sized): no file counts as
// that recording. A file of the same name and another size belongs to
// someone else and is never overwritten: the recording goes beside it, under
// the first free name with a numbered suffix (F0006.MP4, F0006-1.MP4,
// F0006-2.MP4, ...), and a later download finds it there.
class DownloadTarget
{
public:
    // Suffixes tried before the folder counts as full of namesakes.
    static constexpr int MaxSuffix = 999;
    // Longest name a folder entry takes (NAME_MAX of the usual file systems).
    static constexpr int MaxNameBytes = 255;

    enum Kind
    {
        Fetch,             // fetch the recording and store it as localName
        AlreadyDownloaded, // localName holds the recording already
        NoFreeName         // every name up to MaxSuffix (or MaxNameBytes) is taken
    };

    // Where the size comes from.
    enum SizeSource
    {
        Information, // the information reply: 0 is no size
        Reply        // the length of the camera's reply to this very download
    };

    // Looks at folder (ending in "/") for cardName. With cameraSize < 0 (not
    // known yet), or 0 from the information, nothing counts as downloaded:
    // the first free name is chosen.
    static DownloadTarget choose(const QString& folder, const QString& cardName, qint64 cameraSize,
                                 SizeSource source = Information);

    // cardName with suffix n before its extension: "F0006.MP4", 2 gives
    // "F0006-2.MP4"; a name without extension gets it at its end.
    static QString numbered(const QString& cardName, int n);

    Kind kind = NoFreeName;
    QString localName;
};
