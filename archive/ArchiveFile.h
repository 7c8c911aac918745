#pragma once

#include <QString>

// One file of an archive run: a verified local copy and what became of it
// on the remote.
struct ArchiveFile
{
    enum class Result
    {
        Checked,        // sent and checked there
        AlreadyChecked, // the remote's history records it checked, and it is there
        AlreadyThere,   // the same file was there already, checked now
        Refused,        // another file is there under its name: left alone
        Failed,         // not sent, or sent and not checked
    };
    enum class Reason
    {
        None,
        RemoteDiffers,   // Refused: the remote's file has other bytes or size
        CheckDiffers,    // Failed: sent twice, and the remote's bytes differ each time
        UploadFailed,    // Failed: rclone could not send it (detail)
        CheckFailed,     // Failed: the remote's copy could not be read or hashed (detail)
        LocalChanged,    // Failed: the local file no longer matches its entry
        LocalUnreadable, // Failed: the local file could not be read (detail)
        NotRecorded,     // Failed: checked, but the remote's history could not be written
    };
    enum class Check
    {
        None,
        Md5,      // by the hash the remote serves
        ReadBack, // by reading it back into XXH64
    };

    // The dive folder, relative to the archived folder ("" for itself), and
    // the file relative to the dive folder.
    QString folder;
    QString path;
    qint64 size = -1;
    QString xxh64;
    Result result = Result::Failed;
    Reason reason = Reason::None;
    Check check = Check::None;
    // The first copy sent did not match and was sent again.
    bool sentAgain = false;
    // rclone's own words, when it failed.
    QString detail;

    bool done() const
    {
        return result == Result::Checked || result == Result::AlreadyChecked ||
               result == Result::AlreadyThere;
    }
    // The path below the archived folder.
    QString fullPath() const { return folder.isEmpty() ? path : folder + QLatin1Char('/') + path; }
};
