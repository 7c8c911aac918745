/*
 * Tries up to three ways to rename, passing from one to the next by the errno the last one left. A
 * way that finds the new name taken ends the attempts, since a later one must not replace what is
 * there.
 */
#include "NoReplaceRename.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int NoReplaceRename::rename(int fromDir, const char* from, int toDir, const char* to)
{
    if (withFlag(fromDir, from, toDir, to) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    if (byLink(fromDir, from, toDir, to) == 0) {
        return 0;
    }
    if (errno == EEXIST) {
        return -1;
    }
    return afterLooking(fromDir, from, toDir, to);
}

int NoReplaceRename::withFlag(int fromDir, const char* from, int toDir, const char* to)
{
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}

// The link comes before the removal, so the file has a name at every moment.
int NoReplaceRename::byLink(int fromDir, const char* from, int toDir, const char* to)
{
    if (::linkat(fromDir, from, toDir, to, 0) != 0) {
        return -1;
    }
    ::unlinkat(fromDir, from, 0);
    return 0;
}

int NoReplaceRename::afterLooking(int fromDir, const char* from, int toDir, const char* to)
{
    // renameat() would replace an existing file, so the look has to come first; EEXIST is set by
    // hand to answer as the other ways do.
    struct stat st;
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDir, from, toDir, to);
}
