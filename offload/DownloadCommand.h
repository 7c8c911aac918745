#pragma once

#include "AfterCommand.h"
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
    // The batch's end, after the command that follows a safe batch, if any.
    void endBatch();
    // Runs the command when every recording of the card is safe by the
    // folders as the batch left them; false when none runs.
    bool runAfterCommand();
    // A folder the batch records none of its copies in; its sentence is the
    // last of manifestNotes.
    void noteNotRecorded(const QString& into, const QString& reason);
    QJsonArray filesJson() const;
    // null when no command is set.
    QJsonValue afterCommandJson() const;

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
    // The command after a safe batch: none set, not run, or its outcome.
    AfterCommand* afterCommand = nullptr;
    enum class After
    {
        None,
        NotRun,
        Running,
        Ended,
    };
    After after = After::None;
    AfterCommand::Outcome afterOutcome;
};
