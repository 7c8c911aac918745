#include "BatchPreparation.h"

#include "DownloadTarget.h"

#include <QFileInfo>

#include <utility>

namespace {
// Shares nothing with the texts of the owner's thread.
QString ownCopy(const QString& text)
{
    return QString(text.constData(), text.size());
}

QStringList ownCopies(const QStringList& texts)
{
    QStringList copies;
    for (const QString& text : texts) {
        copies << ownCopy(text);
    }
    return copies;
}
} // namespace

BatchPreparation::BatchPreparation(const CopyFolders& folderSetting, bool lookAt,
                                   const QStringList& folders, const QVector<BatchFile>& batch,
                                   bool roomCheck, bool takeFolderLocks)
    : setting(CopyFolders::asSet(folderSetting.downloadFolder(), folderSetting.backupFolders())
                  .detached()),
      lookAtSetting(lookAt), into(ownCopies(folders)), checkRoom(roomCheck),
      lockFolders(takeFolderLocks)
{
    for (const BatchFile& file : batch) {
        BatchFile copy = file;
        copy.name = ownCopy(file.name);
        files << copy;
    }
}

bool BatchPreparation::onOneDevice(const QStringList& folders)
{
    QStringList made;
    for (const QString& folder : folders) {
        if (!folder.isEmpty()) {
            made << folder;
        }
    }
    return folders.size() > 1 && !folders.first().isEmpty() &&
           CopyFolders::devicesOf(made) < made.size();
}

void BatchPreparation::run(const std::function<bool()>& stopped)
{
    if (lookAtSetting) {
        // The backup drive as it is now: one that is not plugged in gets no
        // copy, and the batch goes on with the download folder alone.
        foundFolders = setting.now();
        into = foundFolders.folders();
    }
    if (into.isEmpty()) {
        into = QStringList{QString()};
    }
    if (stopped()) {
        return;
    }
    // Room first: a batch the folder's disk cannot hold fetches nothing,
    // rather than filling the disk over the tether and failing at its end.
    if (checkRoom) {
        why.room = BatchRoom::of(into, files);
        if (!why.room.enough()) {
            why.reason = BatchRefusal::NoRoom;
            isRefused = true;
            return;
        }
    }
    if (stopped() || (lockFolders && !lockAll())) {
        return;
    }
    oneDevice = onOneDevice(into);
    for (const QString& folder : into) {
        if (stopped()) {
            return;
        }
        opened << (folder.isEmpty() ? ManifestFolder() : ManifestFolder::open(folder));
        recorded << RecordedCopies::of(opened.last().history());
    }
    lookForCopies();
}

void BatchPreparation::lookForCopies()
{
    fetch = QVector<bool>(files.size(), true);
    QVector<DownloadTarget::Recorded> records;
    // Folders that get no copy from the transfer: none is made there.
    QVector<bool> takes;
    for (int i = 0; i < into.size(); ++i) {
        records << recorded.value(i).predicate();
        takes << (!into.at(i).isEmpty() && (i == 0 || QFileInfo(into.at(i)).isDir()));
    }
    for (int k = 0; k < files.size(); ++k) {
        const BatchFile& file = files.at(k);
        if (file.size <= 0) {
            continue;
        }
        bool needed = false;
        for (int i = 0; i < into.size(); ++i) {
            if (!takes.at(i)) {
                // Without a main folder the file fails unfetched.
                if (i == 0) {
                    break;
                }
                continue;
            }
            if (DownloadTarget::choose(into.at(i), file.name, file.size,
                                       DownloadTarget::Information, records.at(i), QStringList(),
                                       file.recorded)
                    .kind != DownloadTarget::AlreadyDownloaded) {
                needed = true;
                break;
            }
        }
        fetch[k] = needed;
    }
}

// One writer per folder: another copy of the program downloading into it
// would share its parts. A folder that cannot be locked (it cannot be made
// or written, or its parts' place is taken) goes on: the download says why
// per file.
bool BatchPreparation::lockAll()
{
    for (const QString& folder : into) {
        locks.push_back(std::make_unique<FolderLock>());
        // Only the download folder is made.
        const FolderLock::Missing missing =
            locks.size() == 1 ? FolderLock::Missing::Make : FolderLock::Missing::Fail;
        if (locks.back()->take(folder, missing) == FolderLock::Take::HeldByAnother) {
            locks.clear();
            why.reason = BatchRefusal::FolderBusy;
            why.folder = folder;
            isRefused = true;
            return false;
        }
    }
    return true;
}
