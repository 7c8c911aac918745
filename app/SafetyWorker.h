#pragma once

#include "CopyFolders.h"
#include "CopySafety.h"
#include "SafetySnapshot.h"

#include <QList>
#include <QObject>
#include <QStringList>

class SafetyThread;

// The window's way to the folders: it asks for a look at the copies of some
// recordings and gets a SafetySnapshot back by a signal, while the folders
// are read on a thread of its own (SafetyThread). Each look is fresh: it
// reads the folders after it was asked for.
class SafetyWorker : public QObject
{
    Q_OBJECT

public:
    // How long the destructor waits for a look in progress. A read that
    // blocks in the kernel (the open() of a FIFO, a file system that stopped
    // answering) cannot be woken: its thread is then left to end on its own,
    // and deletes itself once it does, so that closing the window never
    // waits on a folder.
    static constexpr int StopWaitMs = 250;

    explicit SafetyWorker(QObject* parent = nullptr);
    ~SafetyWorker() override;

    // Asks for a look at folders (as set: whether the backup is there is part
    // of the look) for recordings;
    // the answer carries the ticket returned. A look not begun yet gives way
    // to this one and is never answered.
    quint64 look(const CopyFolders& folders, const QList<CopySafety::Recording>& recordings);
    // From a look() until the answer to it.
    bool busy() const { return answeredTicket < lastTicket; }

signals:
    void answered(quint64 ticket, const SafetySnapshot& snapshot);

private:
    void takeAnswers();

    // Not a child: it may have to outlive the worker.
    SafetyThread* thread = nullptr;
    quint64 lastTicket = 0;
    quint64 answeredTicket = 0;
};
