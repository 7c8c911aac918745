/*
 * Marks the rows of the card table by what a look at the copy folders found. A refresh hands the
 * folders and the table's recordings to the worker, whose answer marks the rows and renews the set
 * of watched directories. A change in one of those directories leads, after a pause, to the next
 * refresh, so the marks follow the disk. What a look found is stored in the name items, from which
 * the tooltips are built and can be reworded without another look.
 */
#include "SafeMarks.h"

#include "BatchWords.h"
#include "CardQuestion.h"
#include "CardTable.h"
#include "FolderWords.h"
#include "ManifestSafety.h"
#include "SafetySnapshot.h"
#include "WindowWords.h"

#include <QFileSystemWatcher>
#include <QIcon>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>

using CardTable::DateColumn;
using CardTable::NameColumn;
using CardTable::SizeColumn;

SafeMarks::SafeMarks(QTableWidget* fileTable, const CopyFolders& copyFolders)
    : table(fileTable), folders(copyFolders), worker(new SafetyWorker(fileTable)),
      watcher(new QFileSystemWatcher(fileTable)), settle(new QTimer(fileTable))
{
    // The lambdas here capture this, so each connection has as its context an object that the
    // destructor deletes, which ends the connection. The rows are marked before looked is called,
    // so its receiver finds the table up to date.
    QObject::connect(worker, &SafetyWorker::answered, worker,
                     [this](quint64 ticket, const SafetySnapshot& snapshot) {
                         show(snapshot);
                         watch(snapshot);
                         if (looked) {
                             looked(ticket, snapshot);
                         }
                     });
    settle->setSingleShot(true);
    settle->setInterval(SettleMs);
    QObject::connect(settle, &QTimer::timeout, worker, [this] { refresh(); });
    // Starting a running timer begins its interval again, so a burst of changes, as when many
    // files are copied, brings one refresh, SettleMs after the last of them.
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, settle,
                     [this] { settle->start(); });
}

SafeMarks::~SafeMarks()
{
    delete settle;
    delete watcher;
    delete worker;
}

// The ticket comes back with the answer through looked, which lets a caller tell its own look from
// one that a directory change started.
quint64 SafeMarks::refresh()
{
    return worker->look(folders, CardTable::recordingsOf(table));
}

void SafeMarks::watch(const SafetySnapshot& snapshot)
{
    QStringList wanted;
    for (const SafetySnapshot::Folder& folder : snapshot.folders()) {
        if (folder.present) {
            QString path = folder.path;
            // Without this, "/copies/" would give a history path with a double slash, which would
            // not match the same path written with one.
            if (path.endsWith(QLatin1Char('/'))) {
                path.chop(1);
            }
            // Where the history is kept: one not there yet is watched once
            // the folder's change (its making) has brought a look.
            wanted << path << path + QLatin1Char('/') + QLatin1String(ManifestHistory::FolderName);
        }
    }
    // Only the differences are applied below, so a path that stays wanted is watched without a
    // gap.
    const QStringList watched = watcher->directories() + watcher->files();
    for (const QString& path : watched) {
        if (!wanted.contains(path)) {
            watcher->removePath(path);
        }
    }
    // The watcher does not take a path that does not exist, so a missing history folder stays out
    // of its lists and is tried again at the next look.
    for (const QString& path : wanted) {
        if (!watched.contains(path)) {
            watcher->addPath(path);
        }
    }
}

void SafeMarks::show(const SafetySnapshot& safety)
{
    const CopyFolders& lookedAt = safety.found();
    if (found) {
        found(lookedAt);
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* name = table->item(row, NameColumn);
        if (name == nullptr) {
            continue;
        }
        const QTableWidgetItem* size = table->item(row, SizeColumn);
        const QVariant bytes = size != nullptr ? size->data(CardTable::SizeRole) : QVariant();
        // An unknown size becomes -1, because an invalid variant would convert to 0 and pass for
        // an empty file.
        const qint64 sizeBytes = bytes.isValid() ? bytes.toLongLong() : -1;
        const QTableWidgetItem* date = table->item(row, DateColumn);
        const QDateTime recorded =
            date != nullptr ? date->data(CardTable::RecordedRole).toDateTime() : QDateTime();
        // A row the look was not asked about waits for a look that is.
        if (!safety.covers(name->text(), sizeBytes, recorded)) {
            // The table can change while the worker looks; such a row keeps the icon and data it
            // has.
            continue;
        }
        const ManifestSafety::State state = safety.stateOf(name->text(), sizeBytes, recorded);
        // For any other state the icon stays empty, which also clears an earlier mark: a row that
        // was Safe and is now NotDownloaded loses its icon.
        QIcon icon;
        if (state == ManifestSafety::State::Safe) {
            icon = table->style()->standardIcon(QStyle::SP_DialogApplyButton, nullptr, table);
        } else if (state == ManifestSafety::State::Downloaded) {
            icon = table->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, table);
        }
        name->setIcon(icon);
        name->setData(CardTable::SafeStateRole, int(state));
        name->setData(CardTable::SafeFoldersRole, safety.folderCount());
        name->setData(CardTable::SafeOneDiskRole, safety.copiesShareDisk());
        name->setData(CardTable::SafeBackupRole, QVariant::fromValue(lookedAt));
        // The tip is built from the data just set, so this comes last.
        name->setToolTip(tipOf(name));
    }
}

void SafeMarks::retranslate()
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* name = table->item(row, NameColumn);
        if (name != nullptr) {
            name->setToolTip(tipOf(name));
        }
    }
}

QString SafeMarks::tipOf(const QTableWidgetItem* name)
{
    QStringList lines{name->text()};
    const QVariant state = name->data(CardTable::SafeStateRole);
    // A row that no look has covered has no state; converting the invalid variant would give 0 and
    // name a state nobody found.
    if (state.isValid()) {
        switch (ManifestSafety::State(state.toInt())) {
        case ManifestSafety::State::Safe:
            lines << WindowWords::tr("Safe: %1")
                         .arg(CardQuestion::verified(
                             name->data(CardTable::SafeFoldersRole).toInt(),
                             name->data(CardTable::SafeOneDiskRole).toBool()));
            break;
        case ManifestSafety::State::Downloaded:
            lines << WindowWords::tr("Downloaded, not verified in every folder");
            break;
        case ManifestSafety::State::NotDownloaded:
            lines << WindowWords::tr("Not downloaded");
            break;
        }
        // A backup that gets no copy is said on every row.
        lines << FolderWords::notes(name->data(CardTable::SafeBackupRole).value<CopyFolders>(),
                                    true);
    }
    // The failure is independent of the look, so a row can show both, or a failure alone under its
    // name.
    const QVariant reason = name->data(CardTable::FailReasonRole);
    if (reason.isValid()) {
        lines << WindowWords::tr("Download failed: %1")
                     .arg(BatchWords::reason(
                         reason.toInt(), name->data(CardTable::FailDetailRole).toLongLong(),
                         name->data(CardTable::FailOtherDetailRole).toLongLong()));
    }
    return lines.join(QLatin1Char('\n'));
}
