#pragma once

#include <QtGlobal>

// How one file of a download batch ended, as the download thread reports it
// to the front ends (values in a queued signal: the result, the reason and
// up to two details, as 64-bit numbers since a detail may be a size). The
// front ends turn the reason into words in the language in force.
namespace DownloadOutcome {

enum Result
{
    Pending = -1,      // not ended yet: a batch's file before its end, never a transfer's
    Downloaded,        // stored under its local name and flushed to disk
    AlreadyDownloaded, // a local file of the camera's exact size was there: nothing fetched
    Failed,            // see the reason
    Cancelled          // stopped by the user; what came in is kept for a resume
};

enum Reason
{
    NoReason,
    CameraStatus,      // the camera answered with an error status (detail: the status)
    CameraSilent,      // the camera stopped sending
    ConnectionLost,    // the connection ended before the file was complete
    CameraUnreachable, // no connection to the camera
    ReplyUnusable,     // a reply that came but cannot be read (detail: its ReplyFault)
    DiskFull,          // ENOSPC, EDQUOT (otherDetail: the bytes the part keeps for a resume)
    FolderNotWritable, // EACCES, EPERM, EROFS
    WriteFailed,       // any other local file error (detail: errno)
    NameRefused,       // a card name that must not reach a path
    NoFreeName,        // every numbered name beside namesakes is taken
    SizesDisagree,     // detail: the information's size, otherDetail: the reply's length
    PastSize,          // the camera sent more than the recording's size
    WouldFillDisk,     // a reply of no size came near the folder's free space reserve
    PartsFolderIsFile, // a file stands where the parts' folder goes
    PartsFolderIsLink, // a link stands there
    CopyDiffers,       // a stored copy read back from the disk is not what came in
    BackupNotWritable, // a copy beyond the main one could not be made; the main one may be stored
    CameraGone,        // the batch waited for the camera its whole limit in vain
    // With AlreadyDownloaded: a file of the size that no manifest recorded
    // was there; the recording was fetched and found identical to it.
    AlreadyThereChecked,
    // With Downloaded: the part an earlier transfer kept no longer ended as
    // the camera's recording does; it was dropped and all of it fetched.
    PartChanged
};

// How one folder's copy of the file stands once the file has ended.
enum CopyState
{
    NoCopy,  // no copy there that holds the recording
    Stored,  // fetched now, stored and read back equal to what came in
    Checked, // a file of the size that no manifest recorded was there: fetched
             // now and found identical to it
    Recorded // recorded before and read back equal to its record: nothing
             // fetched for it
};

// The file is on disk, whether fetched now or found there.
inline bool isStored(int result)
{
    return result == Downloaded || result == AlreadyDownloaded;
}

// How a file ended: the result, the reason and the reason's numbers (a
// status, an errno, two sizes). The one outcome from the transfer to the
// front ends.
struct Ending
{
    Result result = Pending;
    Reason reason = NoReason;
    qint64 detail = 0;
    qint64 otherDetail = 0;
};

} // namespace DownloadOutcome
