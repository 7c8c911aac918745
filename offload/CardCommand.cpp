#include "CardCommand.h"

#include "CardWords.h"
#include "DownloadFolder.h"
#include "FolderWords.h"
#include "ManifestHistory.h"
#include "ManifestWords.h"
#include "OffloadJson.h"
#include "OffloadWords.h"
#include "Rclone.h"
#include "RemoteSafety.h"
#include "Settings.h"
#include "StopSignals.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <csignal>
#include <functional>

CardCommand::~CardCommand() = default;

void CardCommand::prepared()
{
    safety = std::make_unique<ManifestSafety>(settings.found.safeIn());
    const Settings set = Settings::current();
    if (set.archiveCountsForSafe) {
        safety->setArchive(std::make_shared<RemoteSafety>(
            set.archiveRemote, Rclone(set.archiveRcloneConfig, QString())));
    }
    if (!settings.copyFolders.isEmpty()) {
        recordedHere = safety->recordedOf(0);
    }
}

void CardCommand::start()
{
    // Said before anything of the card: the questions and the batch count by it.
    const QString note = FolderWords::note(settings.found);
    if (!note.isEmpty()) {
        output.err(note);
    }
    const Settings& current = Settings::current();
    client = new CameraClient(current.cameraAddress, current.cameraPort, this);
    // From the first request on, Ctrl-C is a cancel, not an abrupt end; the
    // status is a shell's for the signal all the same.
    stops = new StopSignals(this);
    connect(stops, &StopSignals::stopAsked, this, &CardCommand::stopAsked);
    if (!readsCard()) {
        startUnread();
        return;
    }
    reading.follow(client, this);
    connect(client, &CameraClient::cardRead, this, &CardCommand::cardRead);
    client->readCard();
}

void CardCommand::cardRead(const CameraFault& fault)
{
    if (ended()) {
        return;
    }
    if (!fault.ok()) {
        const QString text = CardWords::cardNotRead(fault);
        setFailure(QStringLiteral("cardNotRead"), text, fault);
        output.err(text);
        end(fault.noAnswer() ? ExitStatus::NoAnswer : ExitStatus::NotStored);
        return;
    }
    cardWasRead = true;
    // What the rows leave out, and why.
    const QString left = CardWords::leftOut(CardCensus(reading.listing));
    if (!left.isEmpty() && saysLeftOut()) {
        output.err(left);
    }
    cardReady();
}

void CardCommand::stopAsked(int number)
{
    if (stopNumber == 0) {
        stopNumber = number;
        setFailure(QStringLiteral("stopped"), QString());
        failure.insert("signal",
                       number == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
    }
    if (stopOwnWork()) {
        return;
    }
    // Before the command's own work, or a card request: nothing more is sent.
    client->cancel();
    end(StopSignals::exitStatus(stopNumber));
}

void CardCommand::insertFigures(QJsonObject& document) const
{
    if (cardWasRead && safety) {
        OffloadJson::insertFigures(document, census());
    } else {
        OffloadJson::insertNoFigures(document);
    }
}

bool CardCommand::indicesOf(const QStringList& wanted, QList<int>& indices)
{
    QSet<int> taken;
    for (const QString& name : wanted) {
        const int index = indexOf(name);
        if (index < 0) {
            setFailure(QStringLiteral("notOnCard"), OffloadWords::notOnCard(name));
            endWithUsageError(OffloadWords::notOnCard(name));
            return false;
        }
        if (!taken.contains(index)) {
            taken.insert(index);
            indices << index;
        }
    }
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    return true;
}

int CardCommand::indexOf(const QString& name) const
{
    // The last listed of a name shown twice: the row a download starts with.
    for (int i = reading.listing.names.size() - 1; i >= 0; --i) {
        if (nameAt(i) == name) {
            return i;
        }
    }
    return -1;
}

bool CardCommand::downloaded(int index) const
{
    // A size the camera did not give cannot be matched: not downloaded.
    return reading.described.at(index) && reading.cells.at(index).bytes >= 0 &&
           DownloadFolder::holds(settings.folder, recordedHere, nameAt(index),
                                 reading.cells.at(index).bytes, reading.cells.at(index).recorded);
}

CardCensus CardCommand::census() const
{
    return CardCensus(reading.listing, reading.recordings(), *safety);
}

QJsonObject CardCommand::changedJson(int index, bool deleted) const
{
    QJsonObject file =
        OffloadJson::recording(nameAt(index), reading.cells.at(index), reading.described.at(index),
                               downloaded(index), *safety, settings.copyFolders);
    // The XXH64 of its verified copy in the first folder that holds one.
    const QJsonArray copies = file.value("folders").toArray();
    file.insert("xxh64",
                copies.isEmpty() ? QJsonValue() : copies.first().toObject().value("xxh64"));
    file.insert("result", deleted ? QStringLiteral("deleted") : QStringLiteral("kept"));
    // A file kept for the whole command's reason says it too.
    const bool why = !deleted && !failure.isEmpty();
    file.insert("reason", why ? failure.value("reason") : QJsonValue());
    file.insert("httpStatus", QJsonValue());
    file.insert("reasonText", why ? failure.value("reasonText") : QJsonValue());
    return file;
}

void CardCommand::sayUnreadableManifests()
{
    for (int i = 0; i < settings.copyFolders.size(); ++i) {
        const ManifestHistory& history = safety->historyOf(i);
        if (history.state() == ManifestHistory::State::Unreadable) {
            output.err(
                ManifestWords::unreadable(QDir::cleanPath(settings.copyFolders.at(i)), history));
        }
    }
}
