/*
 * Puts the results of archiving into translated sentences, for single files, for whole folders and
 * as a count. fileLine() chooses first by a file's result and, for a failed one, by its reason;
 * problem() does the same for a folder by its kind. In both, the case without a sentence of its
 * own leaves the switch for a general one at the end, so there is a text for every value.
 */
#include "ArchiveWords.h"

#include <QCoreApplication>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// A folder as said: the archived folder itself is ".".
QString folderShown(const QString& folder)
{
    // An empty path would leave a gap in the sentence.
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}
} // namespace

namespace ArchiveWords {

QString fileLine(const ArchiveFile& file)
{
    using Result = ArchiveFile::Result;
    using Reason = ArchiveFile::Reason;
    const QString name = file.fullPath();
    switch (file.result) {
    case Result::Checked:
        return file.sentAgain
                   ? tr("%1: archived and checked (sent again: the first copy did not match)")
                         .arg(name)
                   : tr("%1: archived and checked").arg(name);
    case Result::AlreadyChecked:
        return tr("%1: already archived").arg(name);
    case Result::AlreadyThere:
        return tr("%1: already on the remote, checked").arg(name);
    case Result::Refused:
        // One literal, as the translation table finds it.
        // clang-format off
        return tr("%1: refused: another file under this name is on the remote; it was left as it is").arg(name);
        // clang-format on
    case Result::Failed:
        // Only a failed file gets as far as the second switch, so reason plays no part for the
        // other results.
        break;
    }
    switch (file.reason) {
    case Reason::CheckDiffers:
        return tr("%1: failed: the remote's copy does not match (sent twice)").arg(name);
    case Reason::UploadFailed:
        return tr("%1: failed: could not be sent: %2").arg(name, file.detail);
    case Reason::LocalChanged:
        return tr("%1: not sent: the local copy no longer matches its manifest").arg(name);
    case Reason::LocalUnreadable:
        return tr("%1: not sent: the local copy cannot be read: %2").arg(name, file.detail);
    case Reason::NotRecorded:
        // The copy itself passed its check, yet the file counts as failed because the remote's
        // history lacks it.
        return tr("%1: failed: checked, but the remote's history could not be written: %2")
            .arg(name, file.detail);
    case Reason::CheckFailed:
    case Reason::RemoteDiffers:
    case Reason::None:
        // These three reasons share the general sentence below, which adds the detail text.
        break;
    }
    return tr("%1: failed: the remote's copy could not be checked: %2").arg(name, file.detail);
}

QString problem(const ArchiveOutcome::FolderProblem& problem)
{
    using Kind = ArchiveOutcome::FolderProblem::Kind;
    const QString folder = folderShown(problem.folder);
    switch (problem.kind) {
    case Kind::NoRclone:
        // Names no folder, since without rclone none of them can be archived.
        return tr("rclone is not installed: nothing can be archived");
    case Kind::LocalUnreadable:
        return tr("The manifest of %1 cannot be read: nothing of it is archived.").arg(folder);
    case Kind::ListingFailed:
        return tr("The remote folder %1 cannot be listed: %2").arg(folder, problem.detail);
    case Kind::HistoryUnreadable:
        return tr("The history of the remote folder %1 cannot be read: %2")
            .arg(folder, problem.detail);
    case Kind::HistoryNotWritten:
        break;
    }
    return tr("The history of the remote folder %1 could not be written: %2")
        .arg(folder, problem.detail);
}

QString summary(const ArchiveOutcome& outcome)
{
    int done = 0;
    for (const ArchiveFile& file : outcome.files) {
        // done() decides what counts, so with 5 files of which 3 are done the line says "3 of 5".
        // An empty outcome gives "0 of 0".
        done += file.done() ? 1 : 0;
    }
    return tr("Archived and checked: %1 of %2").arg(done).arg(outcome.files.size());
}

QString notAFolder(const QString& folder)
{
    return tr("%1 is not a folder: nothing is archived.").arg(folder);
}

QString noRemote()
{
    return tr("the setting archive/remote is empty: there is nowhere to archive to");
}

QString description()
{
    return tr("push the verified dive folders to the archive and check them there");
}

} // namespace ArchiveWords
