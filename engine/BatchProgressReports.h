#pragma once

#include "BatchFileRecord.h"
#include "BatchProgress.h"
#include "TransferRate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <functional>

class QTimer;

// A download batch's progress reports, spaced at least ProgressIntervalMs
// apart, and what they say of its files: bytes done and in all, the speed
// over the last few seconds and the time left at it.
class BatchProgressReports : public QObject
{
    Q_OBJECT

public:
    // Reports are at least this far apart (four a second).
    static constexpr int ProgressIntervalMs = 250;
    // Below this speed the speed and the time left mean nothing: no time
    // left is given.
    static constexpr double MinUsefulSpeed = 1024;

    // report sends one and says whether it did (a batch that is over does
    // not).
    explicit BatchProgressReports(std::function<bool()> report, QObject* parent = nullptr);

    // A batch starts at time at: no speed yet, the next report at once.
    void begin(qint64 at);
    // The speed counts afresh from time at.
    void restartSpeed(qint64 at);
    // bytes more came at time at.
    void moved(qint64 bytes, qint64 at);
    // Reports now, or as soon as the interval allows.
    void schedule();
    // No report is due any more.
    void stop();

    // The files' part of a report at time at, with current the file in
    // progress (or the last one started); while waiting, no speed.
    BatchProgress of(const QVector<BatchFileRecord>& records, int current, bool waiting,
                     qint64 at) const;

private:
    void due();

    std::function<bool()> report;
    TransferRate rate;
    QElapsedTimer shown;
    QTimer* timer = nullptr;
};
