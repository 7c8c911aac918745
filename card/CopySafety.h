#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Whether a card's recording may go: its copies are safe. The questions
// before a delete or a format, in the window and in kelpy-offload, count by
// this rule alone.
class CopySafety
{
public:
    // A recording as the card lists it; size -1 when the camera gave none,
    // recorded invalid when it gave no date.
    struct Recording
    {
        QString name;
        qint64 size = -1;
        QDateTime recorded;
    };

    virtual ~CopySafety() = default;

    // True when the recording of that name, the camera's size in bytes and
    // the camera's date is verified in every folder the copies go to.
    virtual bool isSafe(const QString& name, qint64 size, const QDateTime& recorded) const = 0;
    // How many copies a safe recording has: the folders it is verified in,
    // those on one disk counted once.
    virtual int folderCount() const = 0;
    // Some of those folders share a disk: their copies counted as one.
    virtual bool copiesShareDisk() const { return false; }
    // A safe recording's copy must be checked on the team's storage too.
    virtual bool countsArchive() const { return false; }
    // Why the storage could not be asked (empty: it could, or is not counted).
    virtual QString archiveProblem() const { return QString(); }

    // The names of those recordings that are not safe, in their order.
    QStringList notSafe(const QList<Recording>& recordings) const;
};
