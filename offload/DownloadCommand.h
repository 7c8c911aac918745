#pragma once

#include "CardCommand.h"

#include <QJsonArray>
#include <QList>
#include <QStringList>

class BatchEngine;

// download: the named recordings (or --all) fetched into every folder the
// copies go to, with the window's batch, each file's outcome said as it ends.
class DownloadCommand : public CardCommand
{
    Q_OBJECT

public:
    using CardCommand::CardCommand;

protected:
    QString operandsError() const override;
    QString settingsError() const override;
    void cardReady() override;
    bool stopOwnWork() override;
    void documentDue() override;
    void insertFields(QJsonObject& document) override;

private:
    void startDownload();
    void batchFinished();
    // A folder the batch records none of its copies in; its sentence is the
    // last of manifestNotes.
    void noteNotRecorded(const QString& into, const QString& reason);
    QJsonArray filesJson() const;

    BatchEngine* engine = nullptr;
    // The listing index of each batch file.
    QList<int> batchIndices;
    // A folder's manifest could not be read at the batch's start or written
    // at its end: its copies are not recorded, so not safe.
    bool notRecorded = false;
    // What the window shows in red with the summary, said after it too.
    QStringList manifestNotes;
    // The manifests the batch could not record its copies in.
    QJsonArray notRecordedJson;
};
