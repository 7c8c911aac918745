#pragma once

#include <Qt>

// Columns of the file table and what the window keeps on a row's Name item
// beside its text: the browse stores the camera's size and date of the
// recording, the download batch the reason a file failed (so the tooltip can
// follow the language).
namespace CardTable {

constexpr int NameColumn = 0;
constexpr int DateColumn = 1;
constexpr int SizeColumn = 2;
constexpr int DurationColumn = 3;

// qint64: the recording's size in bytes from the information reply.
constexpr int SizeRole = Qt::UserRole;
// QDateTime: the recording's date from the information reply, local time.
constexpr int RecordedRole = Qt::UserRole + 1;
// int: DownloadOutcome::Reason of the last failed download of the row.
constexpr int FailReasonRole = Qt::UserRole + 2;
// int: its detail (the HTTP status, the errno).
constexpr int FailDetailRole = Qt::UserRole + 3;

} // namespace CardTable
