#pragma once

#include <QtGlobal>

#include <functional>

// Spaces the progress reports of one body: a report per block would flood the
// window's event queue on a fast link. A block is reported when it is the
// first, when the count has grown by a ProgressStepDivisor-th of the total
// since the last report, or when ProgressIntervalMs have passed since then.
// A count held back is due ProgressIntervalMs after the last report, so a
// reader that pauses asks msUntilDue() how long it may wait before flush().
class ProgressThrottle
{
public:
    static constexpr int ProgressIntervalMs = 50;
    static constexpr int ProgressStepDivisor = 100;

    // Receives each report: the bytes so far and the total (0 when unknown).
    using Report = std::function<void(qint64 received, qint64 total)>;
    // Milliseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit ProgressThrottle(Report report, Clock clock = steadyMs);

    // Starts a new body of total bytes (0: not said in advance).
    void begin(qint64 total);
    // Counts count more bytes and reports them when a report is due.
    void add(qint64 count);
    // Reports the count now if it has not been reported yet: the last report
    // of a body always carries its exact count.
    void flush();

    bool pending() const { return bodyReceived != bodyReported; }
    // Milliseconds until a held-back count falls due (0 when overdue).
    int msUntilDue() const;
    qint64 received() const { return bodyReceived; }
    qint64 total() const { return bodyTotal; }

    static qint64 steadyMs();

private:
    Report report;
    Clock clock;
    qint64 bodyReceived = 0;
    qint64 bodyReported = 0;
    qint64 bodyTotal = 0;
    bool reportedOnce = false;
    qint64 lastReportMs = 0;
};
