#pragma once

#include "CameraClient.h"
#include "CardCensus.h"
#include "CardReading.h"
#include "CardReply.h"
#include "CopySafety.h"
#include "ManifestSafety.h"
#include "OffloadCommand.h"
#include "RecordedCopies.h"

#include <QJsonObject>
#include <QList>
#include <QVector>

#include <memory>

class StopSignals;

// A command that works on the camera's card: reads the folders' histories,
// talks to the camera, reads the card first (names and each file's facts)
// and hands it on to cardReady(). SIGINT or SIGTERM cancels what is sent.
class CardCommand : public OffloadCommand
{
    Q_OBJECT

public:
    using OffloadCommand::OffloadCommand;
    ~CardCommand() override;

    void start() override;

protected:
    // The card as read, fault-free; the command's work starts here.
    virtual void cardReady() = 0;
    // False: the command runs at once, without reading the card, through
    // startUnread().
    virtual bool readsCard() const { return true; }
    virtual void startUnread() {}
    // False when the command says the card's left-out files itself.
    virtual bool saysLeftOut() const { return true; }
    // A stop asked while the command's own work runs: true when that work
    // takes the stop and ends the command itself.
    virtual bool stopOwnWork() { return false; }
    // The signal that stopped the command, or 0.
    int stoppedBy() const { return stopNumber; }

    void prepared() override;
    void insertFigures(QJsonObject& document) const override;

    // The listing index of each name, highest first; false after a usage
    // error for a name not on the card (the command has ended).
    bool indicesOf(const QStringList& wanted, QList<int>& indices);
    // The listing index of a name (the last listed of a name shown twice), or -1.
    int indexOf(const QString& name) const;
    QString nameAt(int index) const { return reading.nameAt(index); }
    bool downloaded(int index) const;
    // The listed recordings at these indices, with the camera's sizes.
    QList<CopySafety::Recording> recordingsOf(const QList<int>& indices) const
    {
        return reading.recordingsOf(indices);
    }
    // The whole card: the listed names, and what the camera counts or lists
    // beyond them.
    CardCensus census() const;
    // A recording of the card at a listing index, as list gives it, with
    // what the command did with it.
    QJsonObject changedJson(int index, bool deleted) const;
    // On stderr, for each folder whose manifest cannot be read: why.
    void sayUnreadableManifests();

    // Each folder's history, read once for the whole command (the rows, the
    // questions and the JSON ask this). A backup set and not there is a
    // folder without its copy.
    std::unique_ptr<ManifestSafety> safety;
    // The download folder's recorded copies, read once with the histories.
    RecordedCopies recordedHere;
    CameraClient* client = nullptr;

    // What the card read gave.
    CardReading reading;
    bool cardWasRead = false;

private:
    void cardRead(const CameraFault& fault);
    void stopAsked(int number);

    StopSignals* stops = nullptr;
    int stopNumber = 0;
};
