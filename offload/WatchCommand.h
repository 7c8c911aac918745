#pragma once

#include "CameraClient.h"
#include "CardReading.h"
#include "OffloadCommand.h"

#include <QList>
#include <QStringList>
#include <QVector>

class BatchEngine;
class CameraProbe;
class QTimer;
class StopSignals;

// watch: waits for the camera (asked every two seconds, as a waiting batch
// asks), reads its card, fetches every recording not safe yet into every
// folder the copies go to, says the verdict, and waits for the next card:
// the camera going away and coming back. --once ends after the first card,
// with the batch's status; SIGINT or SIGTERM end it as a cancel.
class WatchCommand : public OffloadCommand
{
    Q_OBJECT

public:
    using OffloadCommand::OffloadCommand;
    ~WatchCommand() override;

    void start() override;

protected:
    void insertFields(QJsonObject& document) override;

private:
    enum class Phase
    {
        Arriving, // waiting for the camera to answer
        Reading,  // its card's reading
        Batch,    // the batch of what is not safe
        Leaving,  // the card is done: waiting for the camera to go
    };

    void probe();
    void probed(bool answered);
    void cardRead(const CameraFault& fault);
    void startBatch();
    void batchFinished();
    // The card is done, with this status.
    void cardDone(int status);
    void stopAsked(int number);
    void sayWaiting();

    CameraClient* client = nullptr;
    StopSignals* stops = nullptr;
    QTimer* probeTimer = nullptr;
    CameraProbe* runningProbe = nullptr;
    BatchEngine* engine = nullptr;
    Phase phase = Phase::Arriving;
    int stopNumber = 0;
    // What the card's reading gave.
    CardReading reading;
    QStringList manifestNotes;
    bool notRecorded = false;
};
