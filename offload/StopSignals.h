#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM as a Qt signal on the thread that made the object: the
// handler only writes a byte to a pipe, which a notifier reads. One at a time;
// the previous handlers come back when it is destroyed.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

signals:
    void stopAsked();

private:
    static void handle(int number);
    void drain();

    QSocketNotifier* notifier = nullptr;
};
