/*
 * Deletes named recordings and accounts for each one. cardReady() resolves the names to listing
 * indices, then either stops at the question or sends the names to the client. The client's
 * signals are collected by place in the sent list until deleteEnded() settles the exit status, and
 * filesJson() leads those places back to the listing through deleteIndices.
 */
#include "DeleteCommand.h"

#include "CardQuestion.h"
#include "CardWords.h"
#include "FaultWords.h"
#include "OffloadJson.h"
#include "OffloadOption.h"
#include "OffloadWords.h"

#include <QJsonArray>

QString DeleteCommand::operandsError() const
{
    return line.operands().isEmpty() ? OffloadWords::deleteNeedsNames() : QString();
}

void DeleteCommand::cardReady()
{
    QList<int> indices;
    if (!indicesOf(line.operands(), indices)) {
        return;
    }
    // Kept before the --yes check, so that a refused command still lists its files, as kept.
    deleteIndices = indices;
    if (!line.has(OffloadOptions::Yes)) {
        question = CardQuestion::deleteNamed(recordingsOf(indices), *safety);
        setFailure(QStringLiteral("withoutYes"), OffloadWords::refusedWithoutYes());
        output.err(question);
        output.err(OffloadWords::refusedWithoutYes());
        end(ExitStatus::NotStored);
        return;
    }
    QList<QByteArray> bytes;
    for (const int index : indices) {
        // The camera gets the listing's own bytes: a name that is not valid UTF-8 would not
        // survive the way through QString and back. Both lists follow the order of deleteIndices,
        // so one place means the same file in all three.
        bytes << reading.listing.names.at(index);
        deleteNames << nameAt(index);
    }
    // This index is a place among the names sent, not a listing index: with deleteIndices 7, 2,
    // place 1 is the recording listed at 2.
    connect(client, &CameraClient::deleted, this, [this](int index) { deletedAt.insert(index); });
    connect(client, &CameraClient::notDeleted, this, [this](int index, const CameraFault& fault) {
        if (index >= 0 && index < deleteNames.size()) {
            failedNames << deleteNames.at(index);
            failures << fault;
            faultAt.insert(index, fault);
        }
    });
    connect(client, &CameraClient::deleteEnded, this, &DeleteCommand::deleteEnded);
    client->deleteFiles(bytes);
}

void DeleteCommand::deleteEnded()
{
    const QString text = CardWords::deleteOutcome(deleteNames.size(), failedNames, failures);
    // A single failed name is enough for NotStored, even when the others were deleted.
    if (failures.isEmpty()) {
        output.out(text);
        end(ExitStatus::AllStored);
    } else {
        output.err(text);
        end(ExitStatus::NotStored);
    }
}

void DeleteCommand::insertFields(QJsonObject& document)
{
    document.insert("question", OffloadJson::textOrNull(question));
    document.insert("files", filesJson());
}

QJsonArray DeleteCommand::filesJson() const
{
    QJsonArray files;
    if (!cardWasRead) {
        return files;
    }
    // indicesOf() succeeding with at least one operand leaves an index here, so an empty list
    // marks a name that was not found.
    if (deleteIndices.isEmpty()) {
        // A name not on the card: each name asked for, none sent.
        QSet<QString> taken;
        for (const QString& name : line.operands()) {
            if (taken.contains(name)) {
                continue;
            }
            taken.insert(name);
            const int index = indexOf(name);
            // A name that is on the card was not sent either, because one missing name stops the
            // whole command; it is listed as kept.
            if (index >= 0) {
                files.append(changedJson(index, false));
                continue;
            }
            // The fields of a recording, none of them known.
            QJsonObject file = OffloadJson::recording(name, CardReply::FileInfoCells(), false,
                                                      false, *safety, settings.copyFolders);
            file.insert("xxh64", QJsonValue());
            file.insert("result", QStringLiteral("notOnCard"));
            file.insert("reason", QStringLiteral("notOnCard"));
            file.insert("httpStatus", QJsonValue());
            file.insert("reasonText", OffloadWords::notOnCard(name));
            files.append(file);
        }
        return files;
    }
    for (int i = 0; i < deleteIndices.size(); ++i) {
        // A name with neither answer, as when a stop came first, counts as kept and carries the
        // command's own reason.
        QJsonObject file = changedJson(deleteIndices.at(i), deletedAt.contains(i));
        // Put in after changedJson(), which knows only the reason of the whole command, not this
        // file's fault.
        if (faultAt.contains(i)) {
            const CameraFault& fault = faultAt.value(i);
            OffloadJson::insertFault(file, fault, FaultWords::fault(fault));
        }
        files.append(file);
    }
    return files;
}
