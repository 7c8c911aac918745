#include "DownloadCommand.h"

#include "AfterCommandWords.h"
#include "BatchEngine.h"
#include "BatchLines.h"
#include "BatchWords.h"
#include "FolderTemplate.h"
#include "ManifestHistory.h"
#include "ManifestWords.h"
#include "OffloadJson.h"
#include "OffloadOption.h"
#include "OffloadWords.h"
#include "ReportWords.h"
#include "Settings.h"
#include "StopSignals.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace {
constexpr int MsPerMinute = 60 * 1000;
} // namespace

QString DownloadCommand::operandsError() const
{
    const bool all = line.has(OffloadOptions::All);
    if (all && !line.operands().isEmpty()) {
        return OffloadWords::allAndNames();
    }
    if (!all && line.operands().isEmpty()) {
        return OffloadWords::nothingToDownload();
    }
    return QString();
}

QString DownloadCommand::settingsError() const
{
    // A dive folder named by a job code nobody gave would be misfiled.
    if (FolderTemplate(Settings::current().folderTemplate).usesJob() &&
        !line.has(OffloadOptions::Job)) {
        return OffloadWords::jobNeeded();
    }
    return QString();
}

void DownloadCommand::cardReady()
{
    startDownload();
}

void DownloadCommand::startDownload()
{
    QList<int> indices;
    if (line.has(OffloadOptions::All)) {
        // Select All: every row, the last listed first, each name once.
        QSet<QString> taken;
        for (int i = reading.listing.names.size() - 1; i >= 0; --i) {
            const QString name = nameAt(i);
            if (!taken.contains(name)) {
                taken.insert(name);
                indices << i;
            }
        }
    } else if (!indicesOf(line.operands(), indices)) {
        return;
    }
    QVector<BatchFile> files;
    batchIndices = indices;
    for (const int index : indices) {
        BatchFile file;
        file.name = nameAt(index);
        if (reading.described.at(index)) {
            file.size = reading.cells.at(index).bytes;
            file.recorded = reading.cells.at(index).recorded;
        }
        files << file;
    }
    if (files.isEmpty()) {
        output.out(BatchWords::summary({}, false));
        end(ExitStatus::AllStored);
        return;
    }
    const Settings& current = Settings::current();
    engine = new BatchEngine(current.cameraAddress, current.cameraPort, settings.copyFolders, this);
    engine->setWaitLimitMs(current.waitMinutes * MsPerMinute);
    // No link here: {vehicle} is the word for none.
    const QDateTime now = QDateTime::currentDateTime();
    engine->setDiveFolder(current.folderTemplate,
                          {now.date(), now.time(), line.value(OffloadOptions::Job), QString()});
    connect(engine, &BatchEngine::prepared, this, [this] {
        if (!engine->diveFolder().isEmpty()) {
            output.out(BatchWords::diveFolder(engine->diveFolder()));
        }
    });
    // No link to the vehicle here: the report says so.
    BatchReport::Context context;
    context.author = current.author;
    context.wholeCard = line.has(OffloadOptions::All);
    engine->setReportContext(context);
    engine->setReportWriter(&ReportWords::files);
    // The batch's preparation locks the folders and checks their room; a
    // batch that cannot go fetches nothing, as in the window.
    connect(engine, &BatchEngine::refused, this, [this](const BatchEngine::Refusal& why) {
        const BatchLines::Refused refusal = BatchLines::refused(why);
        setFailure(refusal.reason, refusal.text);
        output.err(refusal.text);
        end(ExitStatus::NotStored);
    });
    BatchLines::follow(engine, output, this);
    connect(engine, &BatchEngine::finished, this, &DownloadCommand::batchFinished);
    // A folder whose manifest cannot be read records none of its copies:
    // said now, and with the summary as the window says it.
    connect(engine, &BatchEngine::manifestUnreadable, this,
            [this](const QString& into, const ManifestHistory& history) {
                manifestNotes << ManifestWords::batchWithout(into, history);
                output.err(manifestNotes.last());
                notRecorded = true;
                noteNotRecorded(into, QStringLiteral("manifestUnreadable"));
            });
    // An earlier offload's history that cannot be read: what only it holds
    // is fetched again.
    connect(engine, &BatchEngine::historyUnreadable, this,
            [this](const QString& folder, const ManifestHistory& history) {
                manifestNotes << ManifestWords::notCounted(folder, history);
                output.err(manifestNotes.last());
            });
    connect(engine, &BatchEngine::manifestNotWritten, this,
            [this](const QString& into, const QString& file, int error) {
                manifestNotes << ManifestWords::notWritten(into, file, error);
                notRecorded = true;
                noteNotRecorded(into, QStringLiteral("manifestNotWritten"));
            });
    engine->start(files);
}

void DownloadCommand::batchFinished()
{
    bool stored = true;
    for (const BatchOutcome& outcome : engine->outcomes()) {
        if (outcome.result == BatchOutcome::Pending) {
            output.out(OffloadWords::outcomeLine(outcome));
        }
        stored = stored && outcome.stored();
    }
    output.out(BatchWords::summary(engine->outcomes(), engine->cancelled()));
    for (const QString& note : manifestNotes) {
        output.err(note);
    }
    // For a person at a terminal; a script has the lines as they always
    // were, and the paths in the --json document.
    if (engine->report().written() && ::isatty(::fileno(stdout)) == 1) {
        output.out(OffloadWords::reportAt(engine->report().html));
    }
    if (stoppedBy() == 0 && runAfterCommand()) {
        return;
    }
    endBatch();
}

void DownloadCommand::endBatch()
{
    if (stoppedBy() != 0) {
        end(StopSignals::exitStatus(stoppedBy()));
        return;
    }
    bool stored = true;
    for (const BatchOutcome& outcome : engine->outcomes()) {
        stored = stored && outcome.stored();
    }
    // Copies the manifest could not record are not safe: not all stored.
    // The command after the batch is said, and leaves the status alone.
    end(stored && !notRecorded ? ExitStatus::AllStored : ExitStatus::NotStored);
}

// As the window counts it: every recording the card as read holds (those
// the list leaves out too) by the folders' manifests as the batch left
// them, and the batch itself whole.
bool DownloadCommand::runAfterCommand()
{
    const Settings& current = Settings::current();
    const QStringList words = current.afterCommandWords();
    if (words.isEmpty() || settings.copyFolders.isEmpty()) {
        return false;
    }
    safety = std::make_unique<ManifestSafety>(settings.found.safeIn());
    const CardCensus card = census();
    bool whole = !engine->cancelled() && !notRecorded;
    for (const BatchOutcome& outcome : engine->outcomes()) {
        whole = whole && outcome.stored();
    }
    if (!card.safe() || !whole) {
        after = After::NotRun;
        output.err(AfterCommandWords::notRun());
        return false;
    }
    AfterCommand::Facts facts;
    facts.report = engine->report().html;
    // The folders the batch stored into: each dive's own, under a template.
    for (const QString& folder : engine->folders()) {
        facts.folders << QDir::cleanPath(folder);
    }
    facts.recordings = card.recordings();
    afterCommand = new AfterCommand(this);
    connect(afterCommand, &AfterCommand::ended, this, [this](const AfterCommand::Outcome& ended) {
        after = After::Ended;
        afterOutcome = ended;
        for (const QString& line : AfterCommandWords::outcome(ended)) {
            output.err(line);
        }
        endBatch();
    });
    afterOutcome.program = words.first();
    // Before the start: a program that cannot be started may be said at once.
    after = After::Running;
    if (!afterCommand->start(words, facts, current.afterCommandMinutes * MsPerMinute)) {
        after = After::None;
        return false;
    }
    return true;
}

bool DownloadCommand::stopOwnWork()
{
    // The command after the batch is ended as at its limit, and said.
    if (afterCommand != nullptr && afterCommand->running()) {
        afterCommand->stop();
        return true;
    }
    if (engine == nullptr || !engine->running()) {
        return false;
    }
    engine->cancel();
    // A batch still preparing has ended at once.
    if (engine->running()) {
        output.progress(BatchWords::progress(engine->progress()));
    }
    return true;
}

void DownloadCommand::noteNotRecorded(const QString& into, const QString& reason)
{
    QJsonObject note;
    note.insert("folder", into);
    note.insert("reason", reason);
    note.insert("reasonText", manifestNotes.last());
    notRecordedJson.append(note);
}

void DownloadCommand::documentDue()
{
    // After a batch the folders' manifests hold what it recorded: the
    // figures and the files' safe marks are read again.
    if (engine != nullptr && !settings.copyFolders.isEmpty()) {
        // The batch's dive folder in each, when it had one.
        QStringList safeIn = settings.found.safeIn();
        if (!engine->diveFolder().isEmpty()) {
            for (QString& folder : safeIn) {
                folder += engine->diveFolder() + QLatin1Char('/');
            }
        }
        safety = std::make_unique<ManifestSafety>(safeIn);
    }
}

void DownloadCommand::insertFields(QJsonObject& document)
{
    document.insert("files", filesJson());
    document.insert("cancelled", engine != nullptr && engine->cancelled());
    document.insert("notRecorded", notRecordedJson);
    // Relative to each folder; null: the folders themselves.
    const QString dive = engine != nullptr ? engine->diveFolder() : QString();
    document.insert("diveFolder", dive.isEmpty() ? QJsonValue() : QJsonValue(dive));
    const QString job = line.value(OffloadOptions::Job);
    document.insert("job", job.isEmpty() ? QJsonValue() : QJsonValue(job));
    QJsonArray reports;
    // Null when the main folder got no report.
    QJsonValue main;
    if (engine != nullptr) {
        const QVector<BatchEngine::ReportPaths> paths = engine->reports();
        const QStringList folders = engine->folders();
        for (int i = 0; i < paths.size(); ++i) {
            if (!paths.at(i).written()) {
                continue;
            }
            QJsonObject report;
            report.insert("folder", folders.value(i));
            report.insert("html", paths.at(i).html);
            report.insert("csv", paths.at(i).csv);
            reports.append(report);
            if (i == 0) {
                report.remove("folder");
                main = report;
            }
        }
    }
    document.insert("report", main);
    document.insert("reports", reports);
    document.insert("afterCommand", afterCommandJson());
}

QJsonValue DownloadCommand::afterCommandJson() const
{
    if (after == After::None) {
        return QJsonValue();
    }
    QJsonObject command;
    command.insert("program", afterOutcome.program);
    if (after == After::NotRun || after == After::Running) {
        command.insert("status", after == After::NotRun ? QStringLiteral("notRun")
                                                        : QStringLiteral("running"));
        command.insert("exitCode", QJsonValue());
        command.insert("lastLines", QJsonArray());
        command.insert("text", after == After::NotRun ? AfterCommandWords::notRun() : QString());
        return command;
    }
    static const char* const Ends[] = {"exited", "crashed", "timedOut", "stopped", "notStarted"};
    command.insert("status", QLatin1String(Ends[int(afterOutcome.end)]));
    const bool exited = afterOutcome.end == AfterCommand::End::Exited;
    command.insert("exitCode", exited ? QJsonValue(afterOutcome.exitCode) : QJsonValue());
    command.insert("lastLines", QJsonArray::fromStringList(afterOutcome.lastLines));
    command.insert("text", AfterCommandWords::end(afterOutcome));
    return command;
}

QJsonArray DownloadCommand::filesJson() const
{
    QJsonArray files;
    if (engine != nullptr) {
        for (const BatchOutcome& outcome : engine->outcomes()) {
            const int index = batchIndices.value(outcome.index, -1);
            const bool known = index >= 0 && reading.described.at(index);
            files.append(
                OffloadJson::outcome(outcome, known ? reading.cells.at(index).bytes : -1,
                                     known ? reading.cells.at(index).recorded : QDateTime(),
                                     *safety, engine->folders()));
        }
        return files;
    }
    // Nothing started: each name asked for, and whether the card has it.
    QSet<QString> taken;
    for (const QString& name : line.operands()) {
        if (taken.contains(name) || !cardWasRead || !safety) {
            continue;
        }
        taken.insert(name);
        const int index = indexOf(name);
        const bool known = index >= 0 && reading.described.at(index);
        BatchOutcome outcome;
        outcome.name = name;
        outcome.folderCount = int(settings.copyFolders.size());
        QJsonObject file = OffloadJson::outcome(
            outcome, known ? reading.cells.at(index).bytes : -1,
            known ? reading.cells.at(index).recorded : QDateTime(), *safety, settings.copyFolders);
        if (index < 0) {
            file.insert("result", QStringLiteral("notOnCard"));
        }
        files.append(file);
    }
    return files;
}
