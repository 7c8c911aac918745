#pragma once

// Renames a file unless its new name is taken, on every file system the
// program writes to: the kernel's no-replace rename where the file system has
// it; else a hard link, which fails on a taken name, and the old name's
// removal; else (a file system without links, FAT) a look at the new name and
// a plain rename, safe only while nobody else writes in that folder (the
// callers hold its lock). Names are taken without following links: a link or
// a folder in the new name's place is a taken name.
class NoReplaceRename
{
public:
    // 0, or -1 with errno; EEXIST when to is taken, and from is then as it was.
    static int rename(int fromDir, const char* from, int toDir, const char* to);

    // The ways rename() tries, in its order, each with rename()'s results.
    // The first fails with EINVAL or ENOSYS where the file system has no such
    // rename, the second with EPERM (or another errno than EEXIST) where it
    // has no links.
    static int withFlag(int fromDir, const char* from, int toDir, const char* to);
    static int byLink(int fromDir, const char* from, int toDir, const char* to);
    static int afterLooking(int fromDir, const char* from, int toDir, const char* to);
};
