#pragma once

#include "BatchFile.h"
#include "BatchRefusal.h"
#include "CopyFolders.h"
#include "FolderLock.h"
#include "ManifestFolder.h"
#include "RecordedCopies.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// What a download batch looks at before its first file, on a thread that is
// not its owner's, since every step may wait on a disk: the folders as they
// are now, their free space, their locks, whether the copies share a disk,
// and each folder's history. Made on the owner's thread with copies of its
// texts, run once on the worker, then read by the owner alone.
class BatchPreparation
{
public:
    // What to look at: the folders as set (looked at anew, CopyFolders::now())
    // or fixed folders, each ending in "/".
    BatchPreparation(const CopyFolders& setting, bool lookAtSetting, const QStringList& folders,
                     const QVector<BatchFile>& files, bool checkRoom, bool takeLocks);

    // Does it all, on the worker; returns early once stopped() is true.
    void run(const std::function<bool()>& stopped);

    bool refused() const { return isRefused; }
    const BatchRefusal& refusal() const { return why; }
    // The folders the copies go to (never none: an empty one, which every
    // file fails), and what the setting's look found (when it was looked at).
    const QStringList& folders() const { return into; }
    const CopyFolders& found() const { return foundFolders; }
    bool shareDisk() const { return oneDevice; }
    // Taken by the owner once run() is over.
    std::vector<std::unique_ptr<FolderLock>> takeLocks() { return std::move(locks); }
    const QVector<ManifestFolder>& manifests() const { return opened; }
    const QVector<RecordedCopies>& known() const { return recorded; }
    // Per file: whether it is to be fetched, as the folders stand now. A
    // file of a known size that every folder it goes to holds a recorded copy
    // of is not (unless its read-back finds the copy changed); nor is one
    // with no folder to go to.
    const QVector<bool>& toFetch() const { return fetch; }

    // The main folder and a backup are on one device.
    static bool onOneDevice(const QStringList& folders);

private:
    bool lockAll();
    // The folders' records against the files: fetch.
    void lookForCopies();

    CopyFolders setting;
    bool lookAtSetting;
    QStringList into;
    QVector<BatchFile> files;
    bool checkRoom;
    bool lockFolders;

    CopyFolders foundFolders;
    bool isRefused = false;
    BatchRefusal why;
    bool oneDevice = false;
    std::vector<std::unique_ptr<FolderLock>> locks;
    QVector<ManifestFolder> opened;
    QVector<RecordedCopies> recorded;
    QVector<bool> fetch;
};
