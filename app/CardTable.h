#pragma once

#include "CopySafety.h"

#include <QList>
#include <Qt>

class QTableWidget;

// Columns of the file table and what the window keeps on a row's items beside
// their texts: the browse stores the camera's size of the recording on its
// Size item and its date on its Date item, the download batch the reason a
// file failed on its Name item, the safe marks how safe it is (so the
// tooltip can follow the language).
namespace CardTable {

constexpr int NameColumn = 0;
constexpr int DateColumn = 1;
constexpr int SizeColumn = 2;
constexpr int DurationColumn = 3;

// qint64 on the Size item: the recording's size in bytes from the
// information reply (absent when it gave none).
constexpr int SizeRole = Qt::UserRole;
// QDateTime on the Date item: the recording's date from the information
// reply, local time.
constexpr int RecordedRole = Qt::UserRole + 1;
// int on the Name item: DownloadOutcome::Reason of the row's last failed download.
constexpr int FailReasonRole = Qt::UserRole + 2;
// qint64 on the Name item: its details (the HTTP status, the errno; the two
// sizes that disagree).
constexpr int FailDetailRole = Qt::UserRole + 3;
constexpr int FailOtherDetailRole = Qt::UserRole + 4;
// int on the Name item: the recording's ManifestSafety::State at the last
// look, and how many copies a safe one has (folders on one disk count once).
constexpr int SafeStateRole = Qt::UserRole + 5;
constexpr int SafeFoldersRole = Qt::UserRole + 6;
// bool on the Name item: some of those folders share a disk (their copies
// count as one).
constexpr int SafeOneDiskRole = Qt::UserRole + 7;
// CopyFolders on the Name item: the folders as the last look found them.
constexpr int SafeBackupRole = Qt::UserRole + 8;

// The recordings of those rows as the camera described them: a size or a
// date it did not give stays unknown (never safe by name alone); rows
// without a name are left out.
QList<CopySafety::Recording> recordingsOf(const QTableWidget* table, const QList<int>& rows);
// The same for every row.
QList<CopySafety::Recording> recordingsOf(const QTableWidget* table);

} // namespace CardTable
