#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM as a Qt signal on the thread that made the object: the
// handler only writes the signal's number to a pipe, which a notifier reads.
// One at a time; the previous handlers come back when it is destroyed.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // The exit status of a program that a signal of this number stopped, as
    // a shell gives it: 130 for SIGINT, 143 for SIGTERM.
    static int exitStatus(int number);
    // The first signal caught since the object was made (0: none), for work
    // that holds the thread and cannot wait for stopAsked(): safe to read
    // from any thread.
    static int caught();

signals:
    // number: SIGINT or SIGTERM, the first that came since the last report.
    void stopAsked(int number);

private:
    static void handle(int number);
    void drain();

    QSocketNotifier* notifier = nullptr;
};
