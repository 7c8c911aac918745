#pragma once

#include <QString>

#include <sys/types.h>

// A folder or a file opened beneath a folder name by name, so that nothing in
// a folder can hang the program or lead it elsewhere: no link is followed, no
// open waits (a FIFO, a device), and a file is used only when it is a regular
// file, a folder only when it is a folder. Only the folder a user names may
// be reached through a link (a download folder on a drive). Owns its
// descriptor.
class BeneathFile
{
public:
    enum class Status
    {
        Opened,
        Missing,   // a name along the way does not exist
        Link,      // where() is a link
        WrongKind, // where() is not a folder (on the way, or asked for) or
                   // not a regular file (asked for a file)
        Failed,    // error()
    };

    BeneathFile() = default;
    ~BeneathFile();
    BeneathFile(BeneathFile&& other) noexcept;
    BeneathFile& operator=(BeneathFile&& other) noexcept;
    BeneathFile(const BeneathFile&) = delete;
    BeneathFile& operator=(const BeneathFile&) = delete;

    // The folder a user names (a link there is followed).
    static BeneathFile top(const QString& path);
    // relative: names with "/" between them below at, none of them a link.
    static BeneathFile folder(const BeneathFile& at, const QString& relative);
    static BeneathFile file(const BeneathFile& at, const QString& relative);

    bool opened() const { return status == Status::Opened; }
    Status state() const { return status; }
    // The errno of what failed (ENOENT for Missing).
    int error() const { return failure; }
    // Where it stopped: the names of relative up to the one at fault.
    const QString& where() const { return at; }
    // True when it stopped at the last name (the one asked for), not on the way.
    bool atLast() const { return last; }
    int fd() const { return descriptor; }
    // The file's size when opened.
    off_t size() const { return bytes; }

private:
    static BeneathFile walk(int from, const QString& relative, bool wantFolder);
    void close();

    int descriptor = -1;
    Status status = Status::Failed;
    int failure = 0;
    QString at;
    bool last = false;
    off_t bytes = 0;
};
