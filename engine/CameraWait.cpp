/*
 * Decides when a batch shows as waiting for its camera and asks the camera until it answers or the
 * limit passes. A lost transfer goes through lostBy(), takeLost() and startProbing(); from there
 * probe() and onProbed() alternate on the timer until answered() or gaveUp() is emitted. The tick
 * timer runs beside this and notices a transfer that merely stalls. Both paths meet in update(),
 * which compares waiting() with what was last shown.
 */
#include "CameraWait.h"

#include "CameraProbe.h"

#include <QDebug>
#include <QTimer>

#include <utility>

CameraWait::CameraWait(Clock steadyClock, Transferring inProgress, QObject* parent)
    : QObject(parent), clock(std::move(steadyClock)), transferring(std::move(inProgress))
{
    probeTimer = new QTimer(this);
    connect(probeTimer, &QTimer::timeout, this, &CameraWait::probe);
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &CameraWait::tick);
}

CameraWait::~CameraWait()
{
    // The probe is a child, so QObject's destructor deletes it, and that stops its thread and
    // waits for it.
    if (runningProbe != nullptr) {
        disconnect(runningProbe, nullptr, this, nullptr);
    }
}

void CameraWait::setCamera(const QString& cameraAddress, int cameraPort)
{
    address = cameraAddress;
    port = cameraPort;
}

void CameraWait::reset(qint64 at)
{
    state = BatchWait();
    running = true;
    lastDataAt = at;
}

void CameraWait::begin(qint64 at)
{
    lastDataAt = at;
    tickTimer->start(TickMs);
}

void CameraWait::finish()
{
    tickTimer->stop();
    stopProbing();
}

void CameraWait::end()
{
    // With running false, waiting() is false whatever else is set, so update() takes back a
    // waiting state still shown.
    running = false;
    update();
}

void CameraWait::dataCame(qint64 at)
{
    lastDataAt = at;
}

qint64 CameraWait::sinceData() const
{
    return qMax<qint64>(0, clock() - lastDataAt);
}

void CameraWait::fileStarts(int index)
{
    // A new try of the same file keeps its count. retriedIndex starts at -1, so a batch's first
    // file starts from 0.
    if (index != state.retriedIndex) {
        state.answeredRetries = 0;
        state.retriedIndex = index;
    }
}

void CameraWait::lostBy(QObject* thread)
{
    state.lostThread = thread;
    update();
}

bool CameraWait::takeLost(QObject* thread)
{
    // lostThread is null when nothing was lost, so a null thread must be refused or it would
    // match.
    if (thread == nullptr || thread != state.lostThread) {
        return false;
    }
    state.lostThread = nullptr;
    return true;
}

bool CameraWait::waiting() const
{
    return running && (state.probing || state.lostThread != nullptr ||
                       (transferring() && clock() - lastDataAt >= timing.stallMs));
}

void CameraWait::update()
{
    const bool now = waiting();
    if (now == state.shown) {
        return;
    }
    state.shown = now;
    qDebug() << (now ? "BatchEngine waiting for the camera" : "BatchEngine data again");
    emit waitingChanged(now);
}

void CameraWait::startProbing(const BatchOutcome& lost)
{
    state.lostOutcome = lost;
    state.probing = true;
    state.cameraWasAway = false;
    update();
    // The interval first: a probe that finds the limit passed stops it.
    probeTimer->start(timing.probeIntervalMs);
    // At once: a camera that broke one connection may well take the next.
    probe();
}

void CameraWait::stopProbing()
{
    probeTimer->stop();
    if (runningProbe != nullptr) {
        // Disconnected first, so that nothing is reported while the delete waits for the probe's
        // thread to end.
        disconnect(runningProbe, nullptr, this, nullptr);
        delete runningProbe;
        runningProbe = nullptr;
    }
    state.probing = false;
}

void CameraWait::probe()
{
    // A probe that outlasts the interval is left to finish, and this turn of the timer is skipped.
    if (runningProbe != nullptr) {
        return;
    }
    // Counted from the last byte, not from the loss: with the default limit and a last byte at
    // 5000, probing gives up from 605000 on.
    if (clock() - lastDataAt >= timing.limitMs) {
        stopProbing();
        emit gaveUp();
        return;
    }
    runningProbe =
        new CameraProbe(address, port, qMin(timing.probeAnswerMs, timing.probeIntervalMs), this);
    connect(runningProbe, &CameraProbe::probed, this, &CameraWait::onProbed);
    runningProbe->start();
}

void CameraWait::onProbed(bool answered)
{
    if (sender() != runningProbe) {
        return;
    }
    // Its one report is in; the destructor waits for run() to return.
    runningProbe->deleteLater();
    // Cleared before stopProbing() can run below, which would otherwise delete at once a probe
    // already left to deleteLater().
    runningProbe = nullptr;
    if (!state.probing) {
        return;
    }
    if (!answered) {
        state.cameraWasAway = true;
        if (clock() - lastDataAt >= timing.limitMs) {
            stopProbing();
            emit gaveUp();
        }
        return;
    }
    // Gone and back counts as no fault of the file's; a camera that answered
    // at once yet broke the transfer does.
    if (state.cameraWasAway) {
        state.answeredRetries = 0;
    } else {
        ++state.answeredRetries;
    }
    // Probing ends before the signal, so a slot that starts the file again finds no timer or probe
    // left over.
    stopProbing();
    // With MaxAnsweredRetries at 2, the first and second answer in a row send true and the third
    // sends false. The parameter hides the signal of the same name, hence this->.
    emit this->answered(state.answeredRetries <= MaxAnsweredRetries);
}

void CameraWait::tick()
{
    update();
    if (state.shown) {
        emit stillWaiting();
    }
}
