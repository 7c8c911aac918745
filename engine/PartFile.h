#pragma once

#include "TransferOptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class Xxh64;

// The file that a recording's body is written to, in the private subfolder
// FolderName of the download folder. No card name can reach it there (a card
// name never holds "/"), and no card name is ever taken for a part. For a
// recording of known size its name holds the recording's identity, the card
// name, the size and the camera's date of it in seconds since 1970:
// "<card name>.<size>.t<seconds>.part" ("<card name>.<size>.part" when the
// camera gave no date). A transfer that ends early keeps it, and the next
// download of the same recording finds it and goes on from it. A part of
// another identity is another recording's and is never touched. Without a
// known size the part is "<card name>.<six letters>.part", private to one
// transfer and removed when it fails. A card name too long for either is
// replaced by its SHA-1. The part becomes the stored file only by store(),
// which flushes it to disk first and never replaces a file that is there.
// Parts are opened without following links and without blocking, and used
// only when they are regular files.
class PartFile
{
public:
    // The parts' subfolder of the download folder.
    static constexpr char FolderName[] = ".partial";
    // Attempts at a free random name before giving up.
    static constexpr int NameTries = 16;
    static constexpr int SuffixLength = 6;
    // Longest file name the folder takes (NAME_MAX of the usual file systems).
    static constexpr int MaxNameBytes = 255;
    // A write that would leave the folder's file system less free space than
    // min(ReserveMaxBytes, its size / ReserveDivisor) is refused, where
    // keepReserve() asks for it; the free space is looked at again after
    // about FreeSpaceCheckBytes written.
    static constexpr qint64 ReserveMaxBytes = 1024LL * 1024 * 1024;
    static constexpr qint64 ReserveDivisor = 20;
    static constexpr qint64 FreeSpaceCheckBytes = 1024 * 1024;
    // The disk is asked to start writing each run of this many bytes as
    // soon as it is written, so that the flush at the end and the read-back
    // find it mostly done; the system alone would wait for gigabytes.
    static constexpr qint64 WriteBackBytes = 8 * 1024 * 1024;

    enum class Store
    {
        Stored, // on disk under the name, its folder entry too
        Taken,  // a file appeared under the name meanwhile; the part is kept
        Failed  // error() says why
    };

    // What stands where FolderName should be a folder.
    enum class Obstacle
    {
        None,
        File, // a file, or anything else that is no folder and no link
        Link  // a symbolic link, never followed
    };

    // Why write() refused a block that the disk did not refuse.
    enum class Refusal
    {
        None,
        PastSize, // the part would grow past limitTo()'s size
        NoRoom    // the folder's free space would fall below the reserve
    };

    // A part on the disk that options describe (the machine's own by
    // default).
    explicit PartFile(const TransferOptions& options = TransferOptions());
    // A part that was not stored is kept if it can be resumed and holds
    // bytes, else removed.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // The resumable part's name for a recording of size bytes dated recorded
    // by the camera (invalid: no date): the card name, the size and the
    // date's seconds, or the card name's SHA-1 in hexadecimal in place of the
    // name when the whole would be longer than MaxNameBytes.
    static QString resumableName(const QString& cardName, qint64 size,
                                 const QDateTime& recorded = QDateTime());

    // Opens (or creates) the resumable part of cardName's recording of size
    // bytes dated recorded under folder (which ends with "/"). Its bytes so
    // far: length(). Anything but a plain file under the part's name is
    // removed first.
    bool openResumable(const QString& folder, const QString& cardName, qint64 size,
                       const QDateTime& recorded = QDateTime());
    // Creates a new private part for a recording whose size is not known.
    bool createPrivate(const QString& folder, const QString& cardName);
    // After an open failed: what stands in the way of the parts' folder.
    Obstacle obstacle() const { return blocker; }

    qint64 length() const { return written; }
    bool resumable() const { return keepable; }
    // Empties the part, for a body that starts again at its first byte.
    bool restart();
    // Cuts the part to its first length bytes, for a body that goes on there.
    bool truncate(qint64 length);
    // Writes that would take the part past size bytes are refused.
    void limitTo(qint64 size);
    // Bytes the part may still take under limitTo()'s size.
    qint64 room() const;
    // Writes that would take the folder's free space below its reserve are
    // refused: for a body whose size nobody told.
    void keepReserve();
    bool write(const char* data, qint64 size);
    // Feeds hash with the bytes the part holds, as they are on the disk, for
    // a transfer that goes on after them.
    bool hashInto(Xxh64& hash);
    // The part's count bytes from offset on, as the disk holds them.
    bool readAt(qint64 offset, qint64 count, QByteArray& bytes);
    // Why the last write() failed without a disk error, if it did.
    Refusal refusal() const { return refused; }
    // Gives the file this modification time once its data is complete.
    bool setModified(const QDateTime& moment);
    // The same for the open file fd (its access time stays); false with
    // errno set when the system refuses.
    static bool setModifiedOf(int fd, const QDateTime& moment);
    // Flushes the part's data and its modification time to disk.
    bool flush();
    // Flushes the part (unless flush() did since its last change), renames it
    // to the download folder's entry name without replacing any file there,
    // and flushes the folder, so that both are on disk.
    Store store(const QString& name);
    // Closes a part that was not stored and leaves it for a resume.
    void keep();
    // Closes and removes a part that was not stored.
    void discard();

    // errno of the last step that failed.
    int error() const { return lastError; }
    // A write that failed before it reached the part, with errno error.
    void failWith(int error)
    {
        lastError = error;
        refused = Refusal::None;
    }
    // The part's path while it exists under that name.
    QByteArray partPath() const { return path; }

private:
    // cardName + tail, or the card name's SHA-1 in its place when the whole
    // would not fit a folder entry.
    static QString partName(const QString& cardName, const QString& tail);
    // Opens folder and its parts' folder (made when missing), after closing
    // whatever part was open.
    bool openFolders(const QString& folder);
    // The parts' file system's size and free bytes.
    bool freeSpace(qint64& total, qint64& available);
    // Keeps a descriptor just opened without blocking only when it is a
    // regular file, and makes it blocking.
    bool regularOrClose(int& descriptor);
    bool fail();
    // Leaves the part as the destructor does, before another is opened.
    void close();
    void closeFolders();

    // TransferOptions' write limit and disk figures.
    qint64 writeLimit = -1;
    std::function<TransferOptions::Disk()> disk;
    int fd = -1;
    // The download folder and its parts' folder.
    int folderFd = -1;
    int partsFd = -1;
    // The part's name in partsFd, and its whole path.
    QByteArray name;
    QByteArray path;
    qint64 written = 0;
    qint64 limit = -1;
    bool reserveKept = false;
    // Bytes that may be written before the free space is looked at again.
    qint64 unchecked = 0;
    // Where the bytes not yet handed to the disk start.
    qint64 writeBackFrom = 0;
    bool keepable = false;
    bool stored = false;
    // Nothing changed since the last flush().
    bool synced = false;
    Obstacle blocker = Obstacle::None;
    Refusal refused = Refusal::None;
    int lastError = 0;
};
