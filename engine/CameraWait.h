#pragma once

#include "BatchOutcome.h"
#include "BatchWait.h"
#include "TransferRate.h"

#include <QObject>
#include <QString>

#include <functional>

class CameraProbe;
class QTimer;

// A download batch's wait for its camera: whether it shows as waiting (a
// transfer lost the camera, or nothing came for the stall time), and, once
// a transfer lost it, asking the camera every probe interval (CameraProbe)
// until it answers or the wait limit passes, counted from its last byte.
// Reports by signals on the thread that owns it; the batch decides what
// each means for its files.
class CameraWait : public QObject
{
    Q_OBJECT

public:
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;
    // Whether a transfer of the batch is in progress and not cancelled.
    using Transferring = std::function<bool()>;

    // How long the batch waits for a camera that sends nothing before it
    // gives up, counted from its last byte.
    static constexpr int DefaultLimitMs = 10 * 60 * 1000;
    // How often a waiting batch asks whether the camera answers.
    static constexpr int ProbeIntervalMs = 2000;
    // A probe that has no answer within this long counts as none: less than
    // the interval, so probes never overlap.
    static constexpr int ProbeAnswerMs = 1500;
    // A file that loses the camera again and again while the camera answers
    // each time at once is tried this many times more, then fails: its
    // transfers break for a reason of their own.
    static constexpr int MaxAnsweredRetries = 2;
    // A transfer that brings nothing for this long shows as waiting (the
    // speed's whole window without a byte).
    static constexpr int StallMs = int(TransferRate::WindowMs);
    // How often a running batch looks again while nothing moves, so that the
    // time without data counts on screen.
    static constexpr int TickMs = 1000;

    struct Timing
    {
        int limitMs = DefaultLimitMs;
        int probeIntervalMs = ProbeIntervalMs;
        int probeAnswerMs = ProbeAnswerMs;
        int stallMs = StallMs;
    };

    CameraWait(Clock clock, Transferring transferring, QObject* parent = nullptr);
    // A probe in progress is stopped; nothing is reported.
    ~CameraWait() override;

    // The times in force (set before a batch starts).
    Timing timing;
    // The camera the probes ask.
    void setCamera(const QString& cameraAddress, int cameraPort);

    // A batch starts at time at: nothing lost, nothing shown.
    void reset(qint64 at);
    // Its first file is next: the time without data counts from at, and is
    // looked at every TickMs.
    void begin(qint64 at);
    // Every file has reported: no probe, no tick.
    void finish();
    // The batch is over: it no longer shows as waiting.
    void end();

    // The camera's bytes came at time at.
    void dataCame(qint64 at);
    qint64 lastData() const { return lastDataAt; }
    qint64 sinceData() const;
    // File index's try starts: another file's retries count afresh.
    void fileStarts(int index);
    // thread's transfer lost the camera: the batch shows as waiting until
    // the camera answers.
    void lostBy(QObject* thread);
    // Whether thread is the one that lost the camera; it no longer is.
    bool takeLost(QObject* thread);
    // The transfer that lost the camera ended so: asking starts, at once
    // and then every probe interval.
    void startProbing(const BatchOutcome& lost);
    void stopProbing();
    bool probing() const { return state.probing; }
    // How the transfer that lost the camera ended.
    const BatchOutcome& lostOutcome() const { return state.lostOutcome; }

    // Whether the batch shows as waiting now.
    bool waiting() const;
    // Tells when that changes.
    void update();

signals:
    // The batch began or stopped waiting for the camera.
    void waitingChanged(bool waiting);
    // Every TickMs while the batch shows as waiting.
    void stillWaiting();
    // The camera answered: the file that lost it goes on (again), or has had
    // its tries and fails.
    void answered(bool again);
    // The wait limit passed without an answer.
    void gaveUp();

private:
    void probe();
    void onProbed(bool answered);
    void tick();

    Clock clock;
    Transferring transferring;
    QString address;
    int port = 0;
    bool running = false;
    // When the camera's last byte came (or the batch started).
    qint64 lastDataAt = 0;
    BatchWait state;
    CameraProbe* runningProbe = nullptr;
    QTimer* probeTimer = nullptr;
    QTimer* tickTimer = nullptr;
};
