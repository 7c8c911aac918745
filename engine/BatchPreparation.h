#pragma once

#include "BatchDestination.h"
#include "BatchFile.h"
#include "BatchRefusal.h"
#include "CopyFolders.h"
#include "DiveIndex.h"
#include "FolderSpace.h"
#include "FolderTemplate.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

// What a download batch looks at before its first file, on a thread that is
// not its owner's, since every step may wait on a disk: the folders as they
// are now (none given twice), their free space, their locks, whether the
// copies share a disk, and each folder's history. Made on the owner's thread
// with copies of its texts, run once on the worker, then read by the owner
// alone, who takes the folders over as the batch's destinations.
class BatchPreparation
{
public:
    // What to look at: the folders as set (looked at anew, CopyFolders::now())
    // or fixed folders, each ending in "/"; free tells each folder's free
    // bytes (on the worker).
    BatchPreparation(const CopyFolders& setting, bool lookAtSetting, const QStringList& folders,
                     const QVector<BatchFile>& files, FolderSpace::Look free);

    // Each batch into its own folder under every folder, named by this
    // template for these values (the dive counter reads the disk, so it is
    // resolved in run()); an empty template: the folders themselves.
    void setDiveFolder(const QString& folderTemplate, const FolderTemplate::Values& values);

    // Does it all, on the worker; returns early once stopped() is true.
    void run(const std::function<bool()>& stopped);

    bool refused() const { return isRefused; }
    const BatchRefusal& refusal() const { return why; }
    // What the setting's look found (when it was looked at).
    const CopyFolders& found() const { return foundFolders; }
    bool shareDisk() const { return oneDevice; }
    // The folders the copies go to (never none: an empty one, which every
    // file fails), each locked unless it could not be, with its manifest
    // and records. Taken by the owner once run() is over.
    std::vector<BatchDestination> takeDestinations() { return std::move(destinations); }
    // Per file: whether it is to be fetched, as the folders stand now. A
    // file of a known size that every folder it goes to holds a recorded copy
    // of is not (unless its read-back finds the copy changed); nor is one
    // with no folder to go to.
    const QVector<bool>& toFetch() const { return fetch; }
    // The dive folder the batch stores into, relative to each folder
    // (without "/" at either end); empty: the folders themselves.
    QString diveFolder() const { return dive; }

    // Per file: the folder, beneath the download folder, that holds it safe
    // already (DiveIndex::safeIn), so that it is not fetched; empty for the
    // rest. Safe means verified beneath every folder the safe rule asks for
    // (CopyFolders::safeIn), outside the batch's own main folder.
    const QVector<QString>& safeElsewhere() const { return elsewhere; }
    // The folders beneath those whose histories cannot be read (full paths):
    // nothing there counts.
    const QVector<DiveIndex::Unreadable>& unreadableBeneath() const { return badBeneath; }

    // The main folder and a backup are on one device.
    static bool onOneDevice(const QStringList& folders);

private:
    // Each folder becomes its dive folder; a backup's is made where the
    // backup folder is there.
    void intoDiveFolders();
    // A folder given twice refuses the batch.
    bool eachOnce();
    bool lockAll();
    // The folders' records against the files: fetch.
    void lookForCopies();
    // The folders beneath the roots against the files still to fetch.
    void lookBeneath(const std::function<bool()>& stopped);

    CopyFolders setting;
    bool lookAtSetting;
    QStringList into;
    // The folders the copies go to before any dive folder: where the copies
    // of earlier dives are looked for.
    QStringList roots;
    QVector<BatchFile> files;
    FolderSpace::Look freeSpace;
    QString diveTemplate;
    FolderTemplate::Values diveValues;

    CopyFolders foundFolders;
    QString dive;
    bool isRefused = false;
    BatchRefusal why;
    bool oneDevice = false;
    std::vector<BatchDestination> destinations;
    QVector<bool> fetch;
    QVector<QString> elsewhere;
    QVector<DiveIndex::Unreadable> badBeneath;
};
