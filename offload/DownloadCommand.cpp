#include "DownloadCommand.h"

#include "BatchEngine.h"
#include "BatchWords.h"
#include "ManifestHistory.h"
#include "ManifestWords.h"
#include "OffloadJson.h"
#include "OffloadOption.h"
#include "OffloadWords.h"
#include "ReportWords.h"
#include "Settings.h"
#include "StopSignals.h"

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
        for (int i = listing.names.size() - 1; i >= 0; --i) {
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
        if (described.at(index)) {
            file.size = cells.at(index).bytes;
            file.recorded = cells.at(index).recorded;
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
    // No link to the vehicle here: the report says so.
    BatchReport::Context context;
    context.author = current.author;
    context.wholeCard = line.has(OffloadOptions::All);
    engine->setReportContext(context);
    engine->setReportWriter(&ReportWords::files);
    // The batch's preparation locks the folders and checks their room; a
    // batch that cannot go fetches nothing, as in the window.
    connect(engine, &BatchEngine::refused, this, [this](const BatchEngine::Refusal& why) {
        QString reason = QStringLiteral("folderBusy");
        QString text = OffloadWords::folderBusy(OffloadSettings::shown(why.folder));
        if (why.reason == BatchRefusal::NoRoom) {
            reason = QStringLiteral("noRoom");
            text = BatchWords::noRoom(why.room.needed, why.room.available,
                                      OffloadSettings::shown(why.room.folder));
        } else if (why.reason == BatchRefusal::SameFolder) {
            reason = QStringLiteral("sameFolder");
            text = BatchWords::sameFolderTwice(OffloadSettings::shown(why.folder));
        }
        setFailure(reason, text);
        output.err(text);
        end(ExitStatus::NotStored);
    });
    connect(engine, &BatchEngine::progressed, this,
            [this](const BatchProgress& now) { output.progress(BatchWords::progress(now)); });
    connect(engine, &BatchEngine::fileDone, this, [this](const BatchOutcome& outcome) {
        output.out(OffloadWords::outcomeLine(outcome));
        for (const QString& warning : OffloadWords::warnings(outcome)) {
            output.err(warning);
        }
    });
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
    if (stoppedBy() != 0) {
        end(StopSignals::exitStatus(stoppedBy()));
        return;
    }
    // Copies the manifest could not record are not safe: not all stored.
    end(stored && !notRecorded ? ExitStatus::AllStored : ExitStatus::NotStored);
}

bool DownloadCommand::stopOwnWork()
{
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
        safety = std::make_unique<ManifestSafety>(settings.found.safeIn());
    }
}

void DownloadCommand::insertFields(QJsonObject& document)
{
    document.insert("files", filesJson());
    document.insert("cancelled", engine != nullptr && engine->cancelled());
    document.insert("notRecorded", notRecordedJson);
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
}

QJsonArray DownloadCommand::filesJson() const
{
    QJsonArray files;
    if (engine != nullptr) {
        for (const BatchOutcome& outcome : engine->outcomes()) {
            const int index = batchIndices.value(outcome.index, -1);
            const bool known = index >= 0 && described.at(index);
            files.append(OffloadJson::outcome(outcome, known ? cells.at(index).bytes : -1,
                                              known ? cells.at(index).recorded : QDateTime(),
                                              *safety, settings.copyFolders));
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
        const bool known = index >= 0 && described.at(index);
        BatchOutcome outcome;
        outcome.name = name;
        outcome.folderCount = int(settings.copyFolders.size());
        QJsonObject file = OffloadJson::outcome(outcome, known ? cells.at(index).bytes : -1,
                                                known ? cells.at(index).recorded : QDateTime(),
                                                *safety, settings.copyFolders);
        if (index < 0) {
            file.insert("result", QStringLiteral("notOnCard"));
        }
        files.append(file);
    }
    return files;
}
