/*
 * Hands the folder to ArchiveRun and reports what happens twice, as lines for people and as JSON
 * for the document. The callback fills filesJson while the run goes on, the folder problems follow
 * from its outcome, and insertFields() puts both arrays into the document. Each way through
 * start() finishes with end(), whose status also tells a stop by signal from the other endings.
 */
#include "ArchiveCommand.h"

#include "ArchiveRun.h"
#include "ArchiveWords.h"
#include "OffloadJson.h"
#include "OffloadOption.h"
#include "OffloadWords.h"
#include "Rclone.h"
#include "Settings.h"
#include "StopSignals.h"

#include <csignal>

#include <QDir>
#include <QFileInfo>

namespace {
// The machine values of the --json document: the same in every language.
QString resultName(ArchiveFile::Result result)
{
    // Failed leaves the switch and shares the return below. There is no default, so a compiler
    // that warns about switches can point to an enumerator added without its text.
    switch (result) {
    case ArchiveFile::Result::Checked:
        return QStringLiteral("checked");
    case ArchiveFile::Result::AlreadyChecked:
        return QStringLiteral("alreadyChecked");
    case ArchiveFile::Result::AlreadyThere:
        return QStringLiteral("alreadyThere");
    case ArchiveFile::Result::Refused:
        return QStringLiteral("refused");
    case ArchiveFile::Result::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// None becomes JSON's null, so a reader can tell no reason from a named one; checkName() does the
// same for its None.
QJsonValue reasonName(ArchiveFile::Reason reason)
{
    switch (reason) {
    case ArchiveFile::Reason::None:
        return QJsonValue();
    case ArchiveFile::Reason::RemoteDiffers:
        return QStringLiteral("remoteDiffers");
    case ArchiveFile::Reason::CheckDiffers:
        return QStringLiteral("checkDiffers");
    case ArchiveFile::Reason::UploadFailed:
        return QStringLiteral("uploadFailed");
    case ArchiveFile::Reason::CheckFailed:
        return QStringLiteral("checkFailed");
    case ArchiveFile::Reason::LocalChanged:
        return QStringLiteral("localChanged");
    case ArchiveFile::Reason::LocalUnreadable:
        return QStringLiteral("localUnreadable");
    case ArchiveFile::Reason::NotRecorded:
        return QStringLiteral("notRecorded");
    }
    return QJsonValue();
}

QJsonValue checkName(ArchiveFile::Check check)
{
    switch (check) {
    case ArchiveFile::Check::None:
        break;
    case ArchiveFile::Check::Md5:
        return QStringLiteral("md5");
    case ArchiveFile::Check::ReadBack:
        return QStringLiteral("readBack");
    }
    return QJsonValue();
}

QString problemName(ArchiveOutcome::FolderProblem::Kind kind)
{
    using Kind = ArchiveOutcome::FolderProblem::Kind;
    switch (kind) {
    case Kind::NoRclone:
        return QStringLiteral("noRclone");
    case Kind::LocalUnreadable:
        return QStringLiteral("localUnreadable");
    case Kind::ListingFailed:
        return QStringLiteral("listingFailed");
    case Kind::HistoryUnreadable:
        return QStringLiteral("historyUnreadable");
    case Kind::HistoryNotWritten:
        break;
    }
    return QStringLiteral("historyNotWritten");
}
} // namespace

// Names the first argument too many. With --to given no operand is allowed, so a single one is
// refused; without it, the second of two is. An empty text means no objection.
QString ArchiveCommand::operandsError() const
{
    // One folder at most, as --to takes it.
    const int allowed = line.value(OffloadOptions::To).isEmpty() ? 1 : 0;
    return line.operands().size() > allowed
               ? OffloadWords::unexpectedArgument(line.operands().at(allowed))
               : QString();
}

// An operand comes before what the base class finds; operandsError() objects when --to is given
// beside it.
QString ArchiveCommand::folderGiven() const
{
    return line.operands().isEmpty() ? OffloadCommand::folderGiven() : line.operands().first();
}

// Without a remote in the settings there is nowhere to push to.
QString ArchiveCommand::settingsError() const
{
    return Settings::current().archiveRemote.isEmpty() ? ArchiveWords::noRemote() : QString();
}

void ArchiveCommand::start()
{
    const Settings set = Settings::current();
    // Set before the folder is looked at, so that insertFields() has the remote for a failed start
    // too.
    remote = set.archiveRemote;
    const QString folder = QDir::cleanPath(settings.folder);
    if (!QFileInfo(folder).isDir()) {
        const QString text = ArchiveWords::notAFolder(OffloadSettings::shown(folder));
        output.err(text);
        setFailure(QStringLiteral("notAFolder"), text);
        end(ExitStatus::NotStored);
        return;
    }
    const Rclone rclone(set.archiveRcloneConfig, set.archiveBwlimit);
    ArchiveRun run(folder, remote, rclone);
    // The run holds this thread: the signal is looked at between its steps
    // and while rclone runs, which then ends rclone's child.
    StopSignals stops;
    run.setStopped([] { return StopSignals::caught() != 0; });
    // Runs for a file as the run reports it, so after a stop filesJson still holds what was
    // reported before.
    const ArchiveOutcome outcome = run.run([this](const ArchiveFile& file) {
        const QString text = ArchiveWords::fileLine(file);
        // One text serves both readers: a file that is not done has it on the error output and as
        // reasonText in the document, where a done file has null.
        if (file.done()) {
            output.out(text);
        } else {
            output.err(text);
        }
        QJsonObject entry;
        entry.insert("folder", file.folder);
        entry.insert("name", file.path);
        entry.insert("size", OffloadJson::bytesOrNull(file.size));
        entry.insert("xxh64", file.xxh64);
        entry.insert("result", resultName(file.result));
        entry.insert("reason", reasonName(file.reason));
        entry.insert("reasonText", file.done() ? QJsonValue() : QJsonValue(text));
        entry.insert("check", checkName(file.check));
        entry.insert("sentAgain", file.sentAgain);
        filesJson.append(entry);
    });
    // Problems concern a folder rather than one file, so they get an array of their own, each with
    // a fixed word for programs and the text for people.
    for (const ArchiveOutcome::FolderProblem& problem : outcome.problems) {
        const QString text = ArchiveWords::problem(problem);
        output.err(text);
        QJsonObject entry;
        entry.insert("folder", problem.folder);
        entry.insert("reason", problemName(problem.kind));
        entry.insert("reasonText", text);
        problemsJson.append(entry);
    }
    output.out(ArchiveWords::summary(outcome));
    // A stop is looked at before ok(), so the exit status comes from the signal, whatever was
    // finished by then. A signal other than SIGINT is named SIGTERM.
    if (outcome.stopped) {
        const int number = StopSignals::caught();
        setFailure(QStringLiteral("stopped"), QString());
        failure.insert("signal",
                       number == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
        end(StopSignals::exitStatus(number));
        return;
    }
    end(outcome.ok() ? ExitStatus::AllStored : ExitStatus::NotStored);
}

void ArchiveCommand::insertFields(QJsonObject& document)
{
    document.insert("remote", remote);
    document.insert("files", filesJson);
    document.insert("problems", problemsJson);
}
