#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Where a recording goes in the download folder. A file that is already
// there with the camera's exact size is the recording, downloaded before: it
// is not fetched again. Given what the folder's manifest records, only a
// recorded file counts so; one of the size that it does not record (copied by
// hand, or since changed) is to be compared with the recording once fetched. A size of 0 from the
// information reply says nothing (a camera gives it for a recording it has not sized): no file
// counts as that recording. A file of the same name and another size belongs to someone else and is
// never overwritten: the recording goes beside it, under the first free name with a numbered suffix
// (F0006.MP4, F0006-1.MP4, F0006-2.MP4, ...), and a later download finds it there.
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
        Compare,           // localName has its size but is not recorded: fetch and compare
        NoFreeName         // every name up to MaxSuffix (or MaxNameBytes) is taken
    };

    // Where the size comes from.
    enum SizeSource
    {
        Information, // the information reply: 0 is no size
        Reply        // the length of the camera's reply to this very download
    };

    // Whether the manifest records a file of this name, size and
    // modification time (whole seconds since 1970) as the recording's copy.
    using Recorded = std::function<bool(const QString& name, qint64 size, qint64 modifiedSeconds)>;

    // Looks at folder (ending in "/") for cardName. With cameraSize < 0 (not
    // known yet), or 0 from the information, nothing counts as downloaded:
    // the first free name is chosen. With recorded, a file of the size is
    // AlreadyDownloaded only when recorded, else Compare; names in passed
    // count as taken by someone else's file.
    static DownloadTarget choose(const QString& folder, const QString& cardName, qint64 cameraSize,
                                 SizeSource source = Information,
                                 const Recorded& recorded = Recorded(),
                                 const QStringList& passed = QStringList());

    // cardName with suffix n before its extension: "F0006.MP4", 2 gives
    // "F0006-2.MP4"; a name without extension gets it at its end.
    static QString numbered(const QString& cardName, int n);

    Kind kind = NoFreeName;
    QString localName;
};
