#pragma once

#include <QString>

// One writer per download folder: a program takes the folder's lock for the
// length of a download batch, and a second program that finds it held starts
// nothing. The lock is the folder's parts' folder (PartFile::FolderName)
// itself, where no card name can reach, locked with flock(): the system lets
// it go when its holder dies, however it dies, so a lock left by a dead
// process is simply taken over, and nothing of the lock is left among the
// parts. Released by release() or the destructor.
class FolderLock
{
public:
    enum class Take
    {
        Taken,         // this object holds the folder's lock now
        HeldByAnother, // another running process holds it: start nothing
        Failed         // no lock could be made there (see below)
    };

    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // What take() does with a folder that is not there.
    enum class Missing
    {
        Make, // the download folder: made, as the download would
        Fail  // a backup folder, never made (CopyFolders)
    };

    // Takes the lock of folder (with or without a trailing "/"), making the
    // folder (unless missing says not to) and its parts' folder when
    // missing; never waits. Failed: the folder is not there and is not
    // made, or cannot be made or written, or a file, a FIFO or a link stands
    // where the parts' folder goes (never followed, never waited on); the
    // download itself then fails each file with that reason, so a caller may
    // go on without the lock. A lock already held by this object is released
    // first.
    Take take(const QString& folder, Missing missing = Missing::Make);
    // Gives the lock up; nothing when none is held.
    void release();
    bool held() const;
    // What is locked for folder: its parts' folder.
    static QString path(const QString& folder);

private:
    // The locked file, or -1.
    int fd = -1;
};
