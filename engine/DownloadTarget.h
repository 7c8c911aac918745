#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Where a recording goes in the download folder. A file that is already
// there with the camera's exact size is the recording, downloaded before: it
// is not fetched again. Given what the folder's manifest records, only a
// recorded file dated by the camera's date of the recording (to the second:
// the download gives each copy that modification time) counts so; a recorded
// file of another date is another recording of that name and size (cameras
// number again after a format), and the recording goes beside it. A recorded
// file of a recording the camera gives no date for, or one of the size that
// the manifest does not record (copied by hand, or since changed), is to be
// compared with the recording once fetched. A size of 0 from the information
// reply says nothing (a camera gives it for a recording it has not sized): no
// file counts as that recording. A file of the same name and another size
// belongs to someone else and is never overwritten: the recording goes beside
// it, under the first free name with a numbered suffix (F0006.MP4,
// F0006-1.MP4, F0006-2.MP4, ...), and a later download finds it there. The
// names the folder keeps for the program (the parts' folder, the manifest's
// history) are never a recording's: one of that name goes beside them too.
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
    // AlreadyDownloaded only when recorded and dated cameraDate (invalid: the
    // camera gave none, and then it is Compare), passed over when recorded
    // with another date, else Compare; names in passed count as taken by
    // someone else's file. Without recorded the dates are not looked at.
    static DownloadTarget choose(const QString& folder, const QString& cardName, qint64 cameraSize,
                                 SizeSource source = Information,
                                 const Recorded& recorded = Recorded(),
                                 const QStringList& passed = QStringList(),
                                 const QDateTime& cameraDate = QDateTime());

    // A name the folder keeps for the program's own use (compared without
    // case: a file system may not tell the cases apart).
    static bool isReserved(const QString& name);
    // Whole seconds since 1970 of a moment, rounded down before 1970 too.
    static qint64 secondsOf(const QDateTime& moment);

    // cardName with suffix n before its extension: "F0006.MP4", 2 gives
    // "F0006-2.MP4"; a name without extension gets it at its end.
    static QString numbered(const QString& cardName, int n);

    Kind kind = NoFreeName;
    QString localName;
};
