/*
 * Checks the files of one folder, or of each folder the copies go to, against the manifest kept
 * there, and reports the result as text and as JSON. start() picks the folders and calls
 * verifyFolder() for each; that prints the folder's lines, appends to the shared JSON arrays and
 * returns an exit status. start() keeps the worst status and passes it to end(). insertFields()
 * only copies the arrays into the document, so they must be filled before it is called.
 */
#include "VerifyCommand.h"

#include "FolderWords.h"
#include "ManifestCheck.h"
#include "ManifestHistory.h"
#include "ManifestVerify.h"
#include "ManifestWords.h"
#include "OffloadJson.h"
#include "OffloadOption.h"
#include "OffloadWords.h"

#include <QDir>
#include <QMap>

QString VerifyCommand::operandsError() const
{
    // One folder at most, as --to takes it.
    const int allowed = line.value(OffloadOptions::To).isEmpty() ? 1 : 0;
    // With --to empty, "verify A B" allows one operand and names B, at index 1. With --to given
    // none is allowed, so "verify A" names A, at index 0.
    return line.operands().size() > allowed
               ? OffloadWords::unexpectedArgument(line.operands().at(allowed))
               : QString();
}

QString VerifyCommand::folderGiven() const
{
    // An operand wins; without one the base class decides, and an empty answer makes start() check
    // every folder.
    return line.operands().isEmpty() ? OffloadCommand::folderGiven() : line.operands().first();
}

void VerifyCommand::start()
{
    const bool every = folderGiven().isEmpty();
    QStringList folders{settings.folder};
    QVector<CopyFolders::BackupFolder> absent;
    if (every && settings.copyFolders.size() > 1) {
        folders = settings.copyFolders;
    }
    if (every) {
        // A backup that is not there is not verified: said, and counted as a
        // folder without a manifest.
        const QString note = FolderWords::note(settings.found);
        if (!note.isEmpty()) {
            output.err(note);
        }
        for (const CopyFolders::BackupFolder& backup : settings.found.backups()) {
            if (backup.state == CopyFolders::Backup::Absent) {
                absent << backup;
            }
        }
    }
    // An absent backup starts the status at NoManifest, so AllStored cannot come out even when
    // every folder checked is fine.
    int worst = absent.isEmpty() ? ExitStatus::AllStored : ExitStatus::NoManifest;
    for (const QString& place : folders) {
        if (folders.size() > 1) {
            output.out(OffloadWords::verifyHead(OffloadSettings::shown(place)));
        }
        const int result = verifyFolder(place);
        // A file that does not match outweighs a folder that could not be read.
        if (result == ExitStatus::NotStored ||
            (result == ExitStatus::NoManifest && worst == ExitStatus::AllStored)) {
            worst = result;
        }
    }
    // After the folders checked, in the order of the settings.
    for (const CopyFolders::BackupFolder& backup : absent) {
        QJsonObject manifest;
        manifest.insert("folder", QDir::cleanPath(backup.folder) + QLatin1Char('/'));
        manifest.insert("state", QStringLiteral("absent"));
        manifest.insert("reasonText", FolderWords::note(backup));
        manifestsJson.append(manifest);
    }
    end(worst);
}

int VerifyCommand::verifyFolder(const QString& folder)
{
    const QString shown = folder.isEmpty() ? folder : QDir::cleanPath(folder);
    // An empty folder name is not looked up on disk; the history stays default-constructed.
    const ManifestHistory history =
        folder.isEmpty() ? ManifestHistory() : ManifestHistory::read(folder);
    verifiedFolders << folder;
    // Each path through this method appends exactly one entry to manifestsJson: before the early
    // return, or before the checks are made.
    QJsonObject manifest;
    manifest.insert("folder", folder);
    if (history.state() != ManifestHistory::State::Readable) {
        const bool none = history.state() == ManifestHistory::State::None;
        const QString text =
            none ? ManifestWords::noManifest(shown) : ManifestWords::unreadable(shown, history);
        manifest.insert("state", none ? QStringLiteral("none") : QStringLiteral("unreadable"));
        manifest.insert("reasonText", text);
        manifestsJson.append(manifest);
        output.err(text);
        return ExitStatus::NoManifest;
    }
    manifest.insert("state", QStringLiteral("read"));
    manifest.insert("reasonText", QJsonValue());
    manifestsJson.append(manifest);
    const ManifestVerify verified = ManifestVerify::of(folder, history);
    // Old path to new path, built first because a rename is noted on the unrecorded file but is
    // also reported with the check of the recorded one. If two files name the same old path, the
    // later one stays.
    QMap<QString, QString> renamedTo;
    for (const ManifestVerify::Unrecorded& file : verified.unrecorded) {
        if (!file.renamedFrom.isEmpty()) {
            renamedTo.insert(file.renamedFrom, file.path);
        }
    }
    for (const ManifestCheck& check : verified.checks) {
        output.out(ManifestWords::checkLine(check));
        // value() gives an empty string for a path that has no rename.
        checksJson.append(OffloadJson::check(folder, check, renamedTo.value(check.recorded.path)));
    }
    for (const ManifestVerify::Unrecorded& file : verified.unrecorded) {
        output.out(ManifestWords::unrecordedLine(file));
        unrecordedJson.append(OffloadJson::unrecorded(folder, file));
    }
    output.out(ManifestWords::checkSummary(verified.checks, verified.unrecorded.size()));
    return verified.ok() ? ExitStatus::AllStored : ExitStatus::NotStored;
}

void VerifyCommand::insertFields(QJsonObject& document)
{
    // The folders checked, in place of the folders the copies go to.
    document.insert("folders", QJsonArray::fromStringList(verifiedFolders));
    document.insert("manifests", manifestsJson);
    document.insert("files", checksJson);
    document.insert("unrecorded", unrecordedJson);
}
