#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The hidden file beside the target that a recording's body is written to.
// For a recording of known size it is ".<card name>.<size>.part": a transfer
// that ends early keeps it, and the next download of the same recording finds
// it and asks only for the rest. A part of another size is another
// recording's and is never touched. Without a known size the part is
// ".<card name>.<six letters>.part", private to one transfer and removed when
// it fails. A card name too long for either is replaced by its SHA-1. The
// part becomes the stored file only by store(), which flushes it to disk
// first and never replaces a file that is there.
class PartFile
{
public:
    // Attempts at a free random name before giving up.
    static constexpr int NameTries = 16;
    static constexpr int SuffixLength = 6;
    // Longest file name the folder takes (NAME_MAX of the usual file systems).
    static constexpr int MaxNameBytes = 255;

    enum class Store
    {
        Stored, // on disk under the name, its folder entry too
        Taken,  // a file appeared under the name meanwhile; the part is kept
        Failed  // error() says why
    };

    PartFile() = default;
    // A part that was not stored is kept if it can be resumed and holds
    // bytes, else removed.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // The resumable part's name for a recording of size bytes: the card name
    // and the size, or the card name's SHA-1 in hexadecimal in place of the
    // name when the whole would be longer than MaxNameBytes.
    static QString resumableName(const QString& cardName, qint64 size);

    // Opens (or creates) the resumable part of cardName's recording of size
    // bytes in folder (which ends with "/"). Its bytes so far: length().
    bool openResumable(const QString& folder, const QString& cardName, qint64 size);
    // Creates a new private part for a recording whose size is not known.
    bool createPrivate(const QString& folder, const QString& cardName);

    qint64 length() const { return written; }
    bool resumable() const { return keepable; }
    // Empties the part, for a body that starts again at its first byte.
    bool restart();
    bool write(const char* data, qint64 size);
    // Gives the file this modification time once its data is complete.
    bool setModified(const QDateTime& moment);
    // Flushes the part, renames it to folder + name without replacing any
    // file there, and flushes the folder, so that both are on disk.
    Store store(const QString& name);
    // Closes a part that was not stored and leaves it for a resume.
    void keep();
    // Closes and removes a part that was not stored.
    void discard();

    // errno of the last step that failed.
    int error() const { return lastError; }
    // The hidden file's path while it exists under that name.
    QByteArray partPath() const { return path; }

    // For tests: writes that would take any part past limit bytes fail with
    // ENOSPC, as on a full disk; a negative limit ends this.
    static void setWriteLimitForTests(qint64 limit);

private:
    // "." + cardName + tail, or the card name's SHA-1 in its place when the
    // whole would not fit a folder entry.
    static QString hiddenName(const QString& cardName, const QString& tail);
    bool fail();
    // Leaves the part as the destructor does, before another is opened.
    void close();

    int fd = -1;
    QByteArray path;
    QByteArray folderPath;
    qint64 written = 0;
    bool keepable = false;
    bool stored = false;
    int lastError = 0;
};
