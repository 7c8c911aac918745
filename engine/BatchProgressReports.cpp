#include "BatchProgressReports.h"

#include <QTimer>

#include <cmath>
#include <utility>

BatchProgressReports::BatchProgressReports(std::function<bool()> send, QObject* parent)
    : QObject(parent), report(std::move(send))
{
    timer = new QTimer(this);
    timer->setSingleShot(true);
    // A coarse timer may fire early, and the limit is four reports a second.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &BatchProgressReports::due);
}

void BatchProgressReports::begin(qint64 at)
{
    rate.restart(at);
    shown.invalidate();
}

void BatchProgressReports::restartSpeed(qint64 at)
{
    rate.restart(at);
}

void BatchProgressReports::moved(qint64 bytes, qint64 at)
{
    rate.add(bytes, at);
}

void BatchProgressReports::schedule()
{
    if (timer->isActive()) {
        return;
    }
    const qint64 since = shown.isValid() ? shown.elapsed() : ProgressIntervalMs;
    if (since >= ProgressIntervalMs) {
        due();
    } else {
        timer->start(int(ProgressIntervalMs - since));
    }
}

void BatchProgressReports::stop()
{
    timer->stop();
}

void BatchProgressReports::due()
{
    // Counted from when the report went out, however late this ran.
    if (report()) {
        shown.start();
    }
}

BatchProgress BatchProgressReports::of(const QVector<BatchFileRecord>& records, int current,
                                       bool waiting, qint64 at) const
{
    BatchProgress now;
    now.count = records.size();
    if (records.isEmpty()) {
        return now;
    }
    for (const BatchFileRecord& record : records) {
        // What every folder holds already is not the batch's to fetch.
        if (!record.toFetch) {
            continue;
        }
        // The information's 0 is no size: what came in counts then.
        const qint64 size = record.file.size > 0 ? record.file.size : record.received;
        now.total += size;
        now.done += record.outcome.stored() ? size : qMin(record.received, size);
    }
    now.current = current;
    now.name = records.at(current).outcome.name;
    now.waiting = waiting;
    if (waiting) {
        return now;
    }
    now.bytesPerSecond = rate.bytesPerSecond(at);
    if (now.bytesPerSecond >= MinUsefulSpeed) {
        now.secondsLeft =
            qint64(std::ceil(double(qMax<qint64>(0, now.total - now.done)) / now.bytesPerSecond));
    }
    return now;
}
