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

    // Takes the lock of folder (with or without a trailing "/"), making the
    // folder and its parts' folder when missing; never waits. Failed: the
    // folder cannot be made or written, or a file, a FIFO or a link stands
    // where the parts' folder goes (never followed, never waited on); the
    // download itself then fails each file with that reason, so a caller may
    // go on without the lock. A lock already held by this object is released
    // first.
    Take take(const QString& folder);
    // Gives the lock up; nothing when none is held.
    void release();
    bool held() const;
    // What is locked for folder: its parts' folder.
    static QString path(const QString& folder);

private:
    // The locked file, or -1.
    int fd = -1;
};
