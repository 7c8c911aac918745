#pragma once

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QString>

// One file of the running (or last) download batch, as the window tracks it.
struct DownloadItem
{
    // Result before the thread has reported one.
    static constexpr int Pending = -1;

    QString name;
    // The camera's size (information reply, later the reply's length), or -1.
    qint64 size = -1;
    QDateTime recorded;
    // The table cell of its name at the click; invalid once the row is gone.
    QPersistentModelIndex cell;

    int result = Pending; // DownloadOutcome::Result
    int reason = 0;       // DownloadOutcome::Reason
    qint64 detail = 0;    // its numbers (DownloadFileThread::downloadFileOutcome)
    qint64 otherDetail = 0;
    QString localName;
    // Bytes of the file on disk so far, as the last progress report said.
    qint64 received = 0;
    bool reportedOnce = false;
};
