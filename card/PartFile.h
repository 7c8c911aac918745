#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The hidden file beside the target that a body is written to, named
// ".<name>.<six letters>.part" (".<six letters>.part" when the name is too
// long for that to fit a folder entry). It replaces the target only by commit(), in
// one rename, so a failed or stopped transfer never leaves a wrong file under
// the recording's name nor touches an older copy of it; until then it is
// removed by discard() or with the object. A committed file stays open for
// flushToDisk(), which may come later, after the window has been told.
class PartFile
{
public:
    // Attempts at a free random name before giving up.
    static constexpr int NameTries = 16;
    static constexpr int SuffixLength = 6;

    PartFile() = default;
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates a new file in folder (which ends with "/") for the target
    // folder + name, never opening one that exists.
    bool create(const QString& folder, const QString& name);
    bool write(const char* data, qint64 size);
    // Moves the complete file over the target in one step.
    bool commit();
    // Closes and removes a file that was not committed.
    void discard();
    // Flushes a committed file and then its folder (so that the new name is
    // on disk as well) and closes the file. False only when the file's own
    // flush failed; true when there is nothing to flush.
    bool flushToDisk();

    // The hidden file's path while it exists under that name.
    QByteArray partPath() const { return path; }

private:
    int fd = -1;
    QByteArray path;
    QByteArray target;
    QByteArray folderPath;
    bool committed = false;
};
