#pragma once

#include "FolderLock.h"
#include "ManifestFolder.h"
#include "RecordedCopies.h"

#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

struct CopyReport;

// One folder a download batch copies into, as its preparation found it and
// the batch goes on with it: the folder's lock for the batch's length, its
// manifest, what it records (this batch's entries included) and the names
// this batch recorded there.
struct BatchDestination
{
    // With its "/"; empty: there is none, and every copy meant for it fails.
    QString folder;
    // Held while the batch runs; none when the folder could not be locked.
    std::unique_ptr<FolderLock> lock;
    ManifestFolder manifest;
    RecordedCopies known;
    QSet<QString> recordedNow;

    // Records a copy of bytes bytes verified there, unless this batch
    // recorded it already.
    void record(const CopyReport& copy, qint64 bytes);

    // The folders, and what each records, in the batch's order.
    static QStringList foldersOf(const std::vector<BatchDestination>& destinations);
    static QVector<RecordedCopies> recordedOf(const std::vector<BatchDestination>& destinations);
    // The folders whose manifest history cannot be read, each with it.
    static QVector<QPair<QString, ManifestHistory>>
    unreadableOf(const std::vector<BatchDestination>& destinations);
};
