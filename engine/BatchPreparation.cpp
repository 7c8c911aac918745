#include "BatchPreparation.h"

#include "DownloadTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <sys/stat.h>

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

// One folder, by one spelling or, once it is there, as the file system has
// it (a link or another spelling of it is the same).
bool sameFolder(const QString& one, const QString& other)
{
    if (QDir::cleanPath(one) == QDir::cleanPath(other)) {
        return true;
    }
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(one).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(other).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
} // namespace

BatchPreparation::BatchPreparation(const CopyFolders& folderSetting, bool lookAt,
                                   const QStringList& folders, const QVector<BatchFile>& batch,
                                   FolderSpace::Look free)
    : setting(CopyFolders::asSet(folderSetting.downloadFolder(), folderSetting.backupFolders())
                  .detached()),
      lookAtSetting(lookAt), into(ownCopies(folders)), freeSpace(std::move(free))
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
    // The folders as set are compared: a dive folder may not be there yet.
    if (stopped() || !eachOnce()) {
        return;
    }
    // Copies safe in another dive's folder count under the folders as set,
    // not under today's dive folders.
    roots = lookAtSetting ? foundFolders.safeIn() : into;
    intoDiveFolders();
    // Room first: a batch the folder's disk cannot hold fetches nothing,
    // rather than filling the disk over the tether and failing at its end.
    why.room = BatchRoom::of(into, files, freeSpace);
    if (!why.room.enough()) {
        why.reason = BatchRefusal::NoRoom;
        isRefused = true;
        return;
    }
    if (stopped() || !lockAll()) {
        return;
    }
    oneDevice = onOneDevice(into);
    for (BatchDestination& destination : destinations) {
        if (stopped()) {
            return;
        }
        if (!destination.folder.isEmpty()) {
            destination.manifest = ManifestFolder::open(destination.folder);
        }
        destination.known = RecordedCopies::of(destination.manifest.history());
    }
    lookForCopies();
    lookBeneath(stopped);
}

void BatchPreparation::lookBeneath(const std::function<bool()>& stopped)
{
    elsewhere = QVector<QString>(files.size());
    if (roots.isEmpty() || roots.first().isEmpty()) {
        return;
    }
    QVector<DiveIndex> indexes;
    for (const QString& root : roots) {
        if (stopped()) {
            return;
        }
        indexes << DiveIndex::of(root);
        for (const DiveIndex::Unreadable& bad : indexes.last().unreadable()) {
            const QString path = indexes.last().root() + bad.folder;
            // The batch's own folders say theirs as they are opened.
            if (!into.contains(path) && !into.contains(path + QLatin1Char('/'))) {
                badBeneath.push_back({path, bad.history});
            }
        }
    }
    for (int k = 0; k < files.size(); ++k) {
        const BatchFile& file = files.at(k);
        if (!fetch.at(k)) {
            continue;
        }
        // The batch's main folder holding it is the download's to read back.
        const QString where =
            indexes.first().safeIn(file.name, file.size, file.recorded, into.first());
        bool everywhere = !where.isEmpty();
        for (int i = 1; everywhere && i < indexes.size(); ++i) {
            everywhere = !indexes.at(i).safeIn(file.name, file.size, file.recorded).isEmpty();
        }
        if (everywhere) {
            elsewhere[k] = where;
            fetch[k] = false;
        }
    }
}

void BatchPreparation::setDiveFolder(const QString& folderTemplate,
                                     const FolderTemplate::Values& values)
{
    diveTemplate = ownCopy(folderTemplate);
    diveValues = values;
    diveValues.job = ownCopy(values.job);
    diveValues.vehicle = ownCopy(values.vehicle);
}

void BatchPreparation::intoDiveFolders()
{
    const FolderTemplate folderTemplate(diveTemplate);
    if (folderTemplate.isEmpty() || !folderTemplate.valid()) {
        return;
    }
    // Counted over every folder, so that a dive folder emptied from the
    // download folder but kept on a backup is not used again.
    dive = folderTemplate.resolve(into, diveValues);
    for (int i = 0; i < into.size(); ++i) {
        const QString root = into.at(i);
        if (root.isEmpty()) {
            continue;
        }
        into[i] = root + dive + QLatin1Char('/');
        // The download folder's is made by its lock; a backup folder that is
        // not there gets none (its drive is away).
        if (i > 0 && QFileInfo(root).isDir()) {
            QDir().mkpath(into.at(i));
        }
    }
}

bool BatchPreparation::eachOnce()
{
    for (int i = 1; i < into.size(); ++i) {
        for (int k = 0; k < i; ++k) {
            if (!into.at(i).isEmpty() && !into.at(k).isEmpty() &&
                sameFolder(into.at(i), into.at(k))) {
                why.reason = BatchRefusal::SameFolder;
                why.folder = into.at(k);
                isRefused = true;
                return false;
            }
        }
    }
    return true;
}

void BatchPreparation::lookForCopies()
{
    fetch = QVector<bool>(files.size(), true);
    QVector<DownloadTarget::Recorded> records;
    // Folders that get no copy from the transfer: none is made there.
    QVector<bool> takes;
    for (int i = 0; i < into.size(); ++i) {
        records << destinations.at(std::size_t(i)).known.predicate();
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
        BatchDestination destination;
        destination.folder = folder;
        destination.lock = std::make_unique<FolderLock>();
        // Only the download folder is made.
        const FolderLock::Missing missing =
            destinations.empty() ? FolderLock::Missing::Make : FolderLock::Missing::Fail;
        if (destination.lock->take(folder, missing) == FolderLock::Take::HeldByAnother) {
            destinations.clear();
            why.reason = BatchRefusal::FolderBusy;
            why.folder = folder;
            isRefused = true;
            return false;
        }
        destinations.push_back(std::move(destination));
    }
    return true;
}
