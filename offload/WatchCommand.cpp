/*
 * Offloads one card after another, driven by signals on the event loop and steered by phase. A
 * timer calls probe(); an answer in Arriving starts the card's reading, cardRead() leads to
 * startBatch(), and batchFinished() or an empty list of files leads to cardDone(). That ends the
 * command, or moves to Leaving until a probe goes unanswered, which opens Arriving again. Results
 * can come late, so probed() and cardRead() first check that they still apply. A stop signal is
 * kept in stopNumber, and a running batch is left to finish its cancel before the command ends.
 */
#include "WatchCommand.h"

#include "AutoOffloadWords.h"
#include "BatchEngine.h"
#include "BatchLines.h"
#include "BatchWords.h"
#include "CameraProbe.h"
#include "CardCensus.h"
#include "CardWords.h"
#include "FolderWords.h"
#include "ManifestSafety.h"
#include "ManifestWords.h"
#include "OffloadOption.h"
#include "OffloadWords.h"
#include "Settings.h"
#include "StopSignals.h"

#include <QSet>
#include <QTimer>

namespace {
constexpr int MsPerMinute = 60 * 1000;
} // namespace

// The probe is a child of this object, so Qt would delete it only in the QObject destructor, after
// this class's own members are gone.
WatchCommand::~WatchCommand()
{
    // A probe still asking ends before the command's members go.
    delete runningProbe;
}

void WatchCommand::start()
{
    const QString note = FolderWords::note(settings.found);
    if (!note.isEmpty()) {
        output.err(note);
    }
    const Settings& current = Settings::current();
    client = new CameraClient(current.cameraAddress, current.cameraPort, this);
    stops = new StopSignals(this);
    connect(stops, &StopSignals::stopAsked, this, &WatchCommand::stopAsked);
    // Qt runs slots in the order they were connected, so what follow() connects to the client
    // comes before cardRead(), which uses the listing.
    reading.follow(client, this);
    connect(client, &CameraClient::cardRead, this, &WatchCommand::cardRead);
    probeTimer = new QTimer(this);
    probeTimer->setInterval(BatchEngine::ProbeIntervalMs);
    connect(probeTimer, &QTimer::timeout, this, &WatchCommand::probe);
    sayWaiting();
    probe();
    probeTimer->start();
}

void WatchCommand::sayWaiting()
{
    const Settings& current = Settings::current();
    output.err(AutoOffloadWords::waitingForCamera(
        QStringLiteral("%1:%2").arg(current.cameraAddress).arg(current.cameraPort)));
}

void WatchCommand::probe()
{
    // One probe at a time, and only while waiting for the camera to come or go. Ticks during
    // Reading and Batch do nothing, so the timer can run on throughout.
    if (runningProbe != nullptr || (phase != Phase::Arriving && phase != Phase::Leaving)) {
        return;
    }
    const Settings& current = Settings::current();
    runningProbe =
        new CameraProbe(current.cameraAddress, current.cameraPort,
                        qMin(BatchEngine::ProbeAnswerMs, BatchEngine::ProbeIntervalMs), this);
    connect(runningProbe, &CameraProbe::probed, this, &WatchCommand::probed);
    runningProbe->start();
}

void WatchCommand::probed(bool answered)
{
    if (sender() != runningProbe) {
        return;
    }
    // The probe is the sender of the signal being handled, so it must not be deleted directly
    // here. Clearing the pointer lets the next tick start a new one.
    runningProbe->deleteLater();
    runningProbe = nullptr;
    if (ended()) {
        return;
    }
    if (phase == Phase::Leaving && !answered) {
        // Gone: the next time it answers, it brings the next card.
        phase = Phase::Arriving;
        sayWaiting();
    } else if (phase == Phase::Arriving && answered) {
        // Set before the call, since cardRead() ignores a result that comes in another phase.
        phase = Phase::Reading;
        client->readCard();
    }
}

void WatchCommand::cardRead(const CameraFault& fault)
{
    if (ended() || phase != Phase::Reading) {
        return;
    }
    if (!fault.ok()) {
        // Gone again before its card was read: waited for once more.
        output.err(CardWords::cardNotRead(fault));
        // No call to probe() is needed: the timer's next tick asks again.
        phase = Phase::Arriving;
        return;
    }
    const QString left = CardWords::leftOut(CardCensus(reading.listing));
    if (!left.isEmpty()) {
        output.err(left);
    }
    startBatch();
}

void WatchCommand::startBatch()
{
    // Read anew for each card: the last one's batch wrote to them.
    const ManifestSafety safety(settings.found.safeIn());
    QVector<BatchFile> files;
    QSet<QString> taken;
    // The last listed first, each name once, as Select All hands them over.
    for (int i = reading.size() - 1; i >= 0; --i) {
        const QString name = reading.nameAt(i);
        if (taken.contains(name)) {
            continue;
        }
        // Marked before the safety test, so an entry of the same name met later in this loop is
        // passed over even when this one turns out safe.
        taken.insert(name);
        const CopySafety::Recording recording = reading.recordingsOf({i}).first();
        if (safety.isSafe(recording.name, recording.size, recording.recorded)) {
            continue;
        }
        BatchFile file;
        file.name = name;
        file.size = recording.size;
        file.recorded = recording.recorded;
        files << file;
    }
    if (files.isEmpty()) {
        output.out(AutoOffloadWords::nothingToOffload());
        const CardCensus card(reading.listing, reading.recordings(), safety);
        output.out(BatchWords::verdictNamed(card));
        cardDone(card.safe() ? ExitStatus::AllStored : ExitStatus::NotStored);
        return;
    }
    output.out(AutoOffloadWords::offloading(int(files.size())));
    phase = Phase::Batch;
    // Cleared for each card; otherwise manifest trouble with one card would spoil the status of
    // the next ones.
    manifestNotes.clear();
    notRecorded = false;
    const Settings& current = Settings::current();
    engine = new BatchEngine(current.cameraAddress, current.cameraPort, settings.copyFolders, this);
    // The setting is in minutes, the engine takes milliseconds: 5 becomes 5 * 60000 = 300000.
    engine->setWaitLimitMs(current.waitMinutes * MsPerMinute);
    connect(engine, &BatchEngine::refused, this, [this](const BatchEngine::Refusal& why) {
        output.err(BatchLines::refused(why).text);
        if (stopNumber != 0) {
            end(StopSignals::exitStatus(stopNumber));
            return;
        }
        cardDone(ExitStatus::NotStored);
    });
    BatchLines::follow(engine, output, this);
    connect(engine, &BatchEngine::finished, this, &WatchCommand::batchFinished);
    connect(engine, &BatchEngine::manifestUnreadable, this,
            [this](const QString& into, const ManifestHistory& history) {
                manifestNotes << ManifestWords::batchWithout(into, history);
                // This note is printed now and once more in batchFinished(); the one for a
                // manifest not written waits for batchFinished().
                output.err(manifestNotes.last());
                notRecorded = true;
            });
    connect(engine, &BatchEngine::manifestNotWritten, this,
            [this](const QString& into, const QString& file, int error) {
                manifestNotes << ManifestWords::notWritten(into, file, error);
                notRecorded = true;
            });
    engine->start(files);
}

void WatchCommand::batchFinished()
{
    bool stored = true;
    for (const BatchOutcome& outcome : engine->outcomes()) {
        if (outcome.result == BatchOutcome::Pending) {
            output.out(OffloadWords::outcomeLine(outcome));
        }
        stored = stored && outcome.stored();
    }
    // The verdict counts by the folders as the batch left them.
    const ManifestSafety safety(settings.found.safeIn());
    const CardCensus card(reading.listing, reading.recordings(), safety);
    output.out(BatchWords::verdictNamed(card) + QStringLiteral(" \u00b7 ") +
               BatchWords::summary(engine->outcomes(), engine->cancelled()));
    for (const QString& note : manifestNotes) {
        output.err(note);
    }
    // Deleted later because this slot runs on the engine's own signal. The null keeps stopAsked()
    // from calling into it.
    engine->deleteLater();
    engine = nullptr;
    if (stopNumber != 0) {
        end(StopSignals::exitStatus(stopNumber));
        return;
    }
    // AllStored needs three things: each outcome stored, no manifest trouble, and a card that
    // counts as safe.
    cardDone(stored && !notRecorded && card.safe() ? ExitStatus::AllStored : ExitStatus::NotStored);
}

void WatchCommand::cardDone(int status)
{
    if (line.has(OffloadOptions::Once)) {
        end(status);
        return;
    }
    output.err(AutoOffloadWords::waitingForNextCard());
    phase = Phase::Leaving;
}

void WatchCommand::stopAsked(int number)
{
    // The first signal's number decides the exit status; later ones do not change it.
    if (stopNumber == 0) {
        stopNumber = number;
    }
    if (engine != nullptr && engine->running()) {
        // The batch ends as a cancel: what is stored stays, and is said.
        engine->cancel();
        // No end() yet: batchFinished() sees stopNumber and ends the command.
        return;
    }
    probeTimer->stop();
    client->cancel();
    end(StopSignals::exitStatus(stopNumber));
}

void WatchCommand::insertFields(QJsonObject& document)
{
    Q_UNUSED(document);
}
