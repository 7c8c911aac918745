/*
 * Turns the results of card, batch and manifest work into the JSON values that the commands put in
 * their documents. The functions keep no state: callers pass in the outcome, the safety index and
 * the folder list, and get back a value or have keys inserted into their object. Each kind of
 * object has the same keys every time, with null where a value is missing, so a reader need not
 * test for absent keys. Results and reasons are fixed words for programs; the sentences for people
 * go in reasonText.
 */
#include "OffloadJson.h"

#include "BatchWords.h"
#include "DownloadOutcome.h"
#include "FolderWords.h"
#include "ManifestHash.h"
#include "ManifestWords.h"

#include <QJsonArray>

namespace {
// The seconds of a "time" cell ("42s"), or -1.
qint64 durationSeconds(const QString& cell)
{
    // "42s" loses its last letter and gives 42, and a plain "42" gives the same. An empty cell or
    // one such as "1:05" does not parse and gives -1, which recording() writes as null.
    QString text = cell;
    if (text.endsWith(QLatin1Char('s'))) {
        text.chop(1);
    }
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    return ok ? seconds : -1;
}

QJsonValue nameOrNull(const QString& text)
{
    // A default QJsonValue is JSON null, so an empty text is written as null and not as "".
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// How a folder came to hold its copy.
QJsonValue copyName(int state)
{
    // Any other state gives null, meaning none of these three ways applies to the folder.
    switch (state) {
    case DownloadOutcome::Stored:
        return QStringLiteral("stored");
    case DownloadOutcome::Checked:
        return QStringLiteral("checked");
    case DownloadOutcome::Recorded:
        return QStringLiteral("recorded");
    default:
        break;
    }
    return QJsonValue();
}

// What one folder of the batch holds of the file: a field a line.
QJsonObject outcomeFolder(const BatchOutcome& outcome, int index, const QString& folder)
{
    QJsonObject place;
    place.insert("folder", folder);
    // Bit number index of verifiedFolders stands for the folder at that index. With the value 5,
    // binary 101, folders 0 and 2 are verified and folder 1 is not.
    place.insert("verified", (outcome.verifiedFolders & (1 << index)) != 0);
    const BatchOutcome::Copy copy = outcome.copyIn(index);
    place.insert("copy", copyName(copy.state));
    place.insert("localName", nameOrNull(copy.localName));
    // A recorded copy that read back other than its record, left as it is.
    place.insert("changed", nameOrNull(copy.changed));
    return place;
}
} // namespace

namespace OffloadJson {

QJsonValue textOrNull(const QString& text)
{
    return nameOrNull(text);
}

QJsonValue bytesOrNull(qint64 bytes)
{
    // A negative size means unknown and becomes null, while 0 is a real size and stays 0. The
    // number is stored as a double, which is exact for whole numbers up to 2 to the power 53.
    return bytes < 0 ? QJsonValue() : QJsonValue(double(bytes));
}

QJsonArray backups(const CopyFolders& folders)
{
    QJsonArray list;
    for (const CopyFolders::BackupFolder& backup : folders.backups()) {
        QString state;
        // There is no default, so that the compiler can warn when a new state has no word here.
        switch (backup.state) {
        case CopyFolders::Backup::Apart:
            state = QStringLiteral("apart");
            break;
        case CopyFolders::Backup::OneDisk:
            state = QStringLiteral("oneDisk");
            break;
        case CopyFolders::Backup::Absent:
            state = QStringLiteral("absent");
            break;
        case CopyFolders::Backup::SameFolder:
            state = QStringLiteral("sameFolder");
            break;
        case CopyFolders::Backup::None:
            state = QStringLiteral("notLookedAt");
            break;
        }
        QJsonObject entry;
        entry.insert("folder", backup.folder);
        entry.insert("state", state);
        entry.insert("like", nameOrNull(backup.like));
        entry.insert("reasonText", textOrNull(FolderWords::note(backup)));
        list.append(entry);
    }
    return list;
}

QString resultName(int result)
{
    // Takes a plain int, and any value outside the four named results comes out as "notStarted".
    switch (result) {
    case DownloadOutcome::Downloaded:
        return QStringLiteral("downloaded");
    case DownloadOutcome::AlreadyDownloaded:
        return QStringLiteral("alreadyDownloaded");
    case DownloadOutcome::Failed:
        return QStringLiteral("failed");
    case DownloadOutcome::Cancelled:
        return QStringLiteral("cancelled");
    default:
        break;
    }
    return QStringLiteral("notStarted");
}

QJsonValue reasonName(int reason)
{
    // Every reason named: a new one is a warning here until it has its name.
    switch (DownloadOutcome::Reason(reason)) {
    case DownloadOutcome::NoReason:
        // NoReason leaves the switch and ends as null, as does a number that matches no reason.
        break;
    case DownloadOutcome::CameraStatus:
        return QStringLiteral("cameraStatus");
    case DownloadOutcome::CameraSilent:
        return QStringLiteral("cameraSilent");
    case DownloadOutcome::ConnectionLost:
        return QStringLiteral("connectionLost");
    case DownloadOutcome::CameraUnreachable:
        return QStringLiteral("cameraUnreachable");
    case DownloadOutcome::ReplyUnusable:
        return QStringLiteral("replyUnusable");
    case DownloadOutcome::DiskFull:
        return QStringLiteral("diskFull");
    case DownloadOutcome::FolderNotWritable:
        return QStringLiteral("folderNotWritable");
    case DownloadOutcome::WriteFailed:
        return QStringLiteral("writeFailed");
    case DownloadOutcome::NameRefused:
        return QStringLiteral("nameRefused");
    case DownloadOutcome::NoFreeName:
        return QStringLiteral("noFreeName");
    case DownloadOutcome::SizesDisagree:
        return QStringLiteral("sizesDisagree");
    case DownloadOutcome::PastSize:
        return QStringLiteral("pastSize");
    case DownloadOutcome::WouldFillDisk:
        return QStringLiteral("wouldFillDisk");
    case DownloadOutcome::PartsFolderIsFile:
        return QStringLiteral("partsFolderIsFile");
    case DownloadOutcome::PartsFolderIsLink:
        return QStringLiteral("partsFolderIsLink");
    case DownloadOutcome::CopyDiffers:
        return QStringLiteral("copyDiffers");
    case DownloadOutcome::BackupNotWritable:
        return QStringLiteral("backupNotWritable");
    case DownloadOutcome::CameraGone:
        return QStringLiteral("cameraGone");
    case DownloadOutcome::AlreadyThereChecked:
        return QStringLiteral("alreadyThereChecked");
    case DownloadOutcome::PartChanged:
        return QStringLiteral("partChanged");
    }
    return QJsonValue();
}

// Gives null for CameraFault::None. The word goes under "fault" in a command's failure, but under
// "reason" where insertFault() writes it.
QJsonValue faultName(CameraFault::Kind kind)
{
    switch (kind) {
    case CameraFault::None:
        break;
    case CameraFault::NoConnection:
        return QStringLiteral("noConnection");
    case CameraFault::TimedOut:
        return QStringLiteral("timedOut");
    case CameraFault::CutReply:
        return QStringLiteral("cutReply");
    case CameraFault::UnreadableReply:
        return QStringLiteral("unreadableReply");
    case CameraFault::ErrorStatus:
        return QStringLiteral("errorStatus");
    case CameraFault::UnexpectedAnswer:
        return QStringLiteral("unexpectedAnswer");
    case CameraFault::NotSent:
        return QStringLiteral("notSent");
    case CameraFault::RefusedName:
        return QStringLiteral("refusedName");
    }
    return QJsonValue();
}

// The exact result, one word for each. check() writes it as the reason of a file that did not
// pass, beside the coarser word from checkGroup().
QString checkName(ManifestCheck::Result result)
{
    using Result = ManifestCheck::Result;
    switch (result) {
    case Result::Ok:
        break;
    case Result::SizeDiffers:
        return QStringLiteral("sizeDiffers");
    case Result::HashDiffers:
        return QStringLiteral("hashDiffers");
    case Result::Missing:
        return QStringLiteral("missing");
    case Result::Unreadable:
        return QStringLiteral("unreadable");
    case Result::Unchecked:
        return QStringLiteral("unchecked");
    case Result::NotRegular:
        return QStringLiteral("notRegular");
    case Result::Link:
        return QStringLiteral("link");
    }
    return QStringLiteral("ok");
}

// Folds the eight results into five groups. A file whose hash differs has the result "different"
// here and the reason "hashDiffers" from checkName(); a link has "unreadable" and "link".
QString checkGroup(ManifestCheck::Result result)
{
    using Result = ManifestCheck::Result;
    switch (result) {
    case Result::Ok:
        break;
    case Result::SizeDiffers:
    case Result::HashDiffers:
        return QStringLiteral("different");
    case Result::Missing:
        return QStringLiteral("missing");
    case Result::Unreadable:
    case Result::NotRegular:
    case Result::Link:
        return QStringLiteral("unreadable");
    case Result::Unchecked:
        return QStringLiteral("notChecked");
    }
    return QStringLiteral("ok");
}

// The keys inserted here must match the list in insertNoFigures(), which writes the same ones as
// null when no card was read.
void insertFigures(QJsonObject& document, const CardCensus& card)
{
    using LeftOut = CardCensus::LeftOut;
    QJsonObject leftOut;
    leftOut.insert("notText", card.leftOut(LeftOut::NotText));
    leftOut.insert("tooLong", card.leftOut(LeftOut::TooLong));
    leftOut.insert("controlCharacter", card.leftOut(LeftOut::ControlCharacter));
    leftOut.insert("notAFileName", card.leftOut(LeftOut::NotAFileName));
    leftOut.insert("pastCapacity", card.leftOut(LeftOut::PastCapacity));
    leftOut.insert("notInList", card.leftOut(LeftOut::NotListed));
    document.insert("counted", card.counted());
    document.insert("listed", card.listed());
    // The total left out, under "notListed"; the object under "leftOut" splits the recordings by
    // cause.
    document.insert("notListed", card.leftOut());
    document.insert("leftOut", leftOut);
    document.insert("notSafe", card.pending());
}

void insertNoFigures(QJsonObject& document)
{
    // "leftOut" becomes null as a whole here, not an object of nulls.
    for (const char* key : {"counted", "listed", "notListed", "leftOut", "notSafe"}) {
        document.insert(QLatin1String(key), QJsonValue());
    }
}

// The position of a folder in folders is also its index in safety, so both must come from the same
// list in the same order. For a recording that is not described, date, size and duration are null
// and safe is false.
QJsonObject recording(const QString& name, const CardReply::FileInfoCells& info, bool described,
                      bool downloaded, const ManifestSafety& safety, const QStringList& folders)
{
    QJsonObject recording;
    recording.insert("name", name);
    recording.insert("date", described && info.recorded.isValid()
                                 ? QJsonValue(info.recorded.toString(Qt::ISODate))
                                 : QJsonValue());
    // The -1 of a recording that is not described does two jobs: it is written as null, and it is
    // the size that the lookup of verified copies gets below.
    const qint64 size = described ? info.bytes : -1;
    recording.insert("size", bytesOrNull(size));
    const qint64 seconds = described ? durationSeconds(info.duration) : -1;
    // Zero seconds is a real duration and is kept; only a negative value becomes null.
    recording.insert("duration", seconds >= 0 ? QJsonValue(double(seconds)) : QJsonValue());
    recording.insert("downloaded", downloaded);
    // Safe by the rule the questions count by, and the verified copy in each
    // folder that holds one.
    QJsonArray copies;
    // Folders without a verified copy are skipped, so this array can be shorter than folders. With
    // three folders and a copy in the last alone it has one entry, which a reader must match by
    // its "folder" and not by position.
    for (int f = 0; f < folders.size(); ++f) {
        const ManifestRecord* entry = safety.verifiedCopy(f, name, size, info.recorded);
        if (entry != nullptr) {
            QJsonObject copy;
            copy.insert("folder", folders.at(f));
            copy.insert("file", entry->path);
            copy.insert("xxh64", entry->xxh64);
            copies.append(copy);
        }
    }
    // The test of described comes first, so without a description isSafe() is not asked at all.
    recording.insert("safe", described && safety.isSafe(name, size, info.recorded));
    recording.insert("folders", copies);
    return recording;
}

// Adds three keys to an object the caller has already begun, replacing any of the same names.
void insertFault(QJsonObject& object, const CameraFault& fault, const QString& text)
{
    object.insert("reason", faultName(fault.kind));
    // Only an ErrorStatus fault carries an HTTP status; for the other kinds the key is there with
    // null.
    object.insert("httpStatus",
                  fault.kind == CameraFault::ErrorStatus ? QJsonValue(fault.status) : QJsonValue());
    object.insert("reasonText", textOrNull(text));
}

// One file of a batch. size and recorded identify the recording in the manifests together with its
// name, so they must be those of the same recording as outcome.
QJsonObject outcome(const BatchOutcome& outcome, qint64 size, const QDateTime& recorded,
                    const ManifestSafety& safety, const QStringList& folders)
{
    QJsonObject file;
    file.insert("name", outcome.name);
    file.insert("localName", textOrNull(outcome.localName));
    file.insert("size", bytesOrNull(size));
    // Fetched again for the backup alone is never "already downloaded".
    file.insert("result",
                outcome.result == DownloadOutcome::AlreadyDownloaded && outcome.copiedToBackup()
                    ? QStringLiteral("copiedToBackup")
                    : resultName(outcome.result));
    // "stored" comes from the batch's outcome alone, while "safe" below also needs the manifests
    // to bear it out. A file can therefore be stored and not safe.
    file.insert("stored", outcome.stored());
    // Not fetched: the earlier offload's folder that holds it safe.
    file.insert("safeIn", textOrNull(outcome.safeIn));
    file.insert("safe", outcome.stored() && safety.isSafe(outcome.name, size, recorded));
    // What came in; nothing fetched: the recorded copy the batch found here.
    QString xxh64 = outcome.hash;
    // A hash from the transfer wins. Without one, a stored file takes its hash from folder 0: from
    // the verified copy there or, when safeIn names an earlier folder, from the entry in that
    // folder index. A file that is not stored gets no lookup and keeps null.
    if (xxh64.isEmpty() && outcome.stored()) {
        const ManifestRecord* entry = outcome.safeIn.isEmpty()
                                          ? safety.verifiedCopy(0, outcome.name, size, recorded)
                                          : safety.indexOf(0).entryOf(outcome.name, size, recorded);
        // No matching entry leaves the text empty, which is written as null.
        xxh64 = entry != nullptr ? entry->xxh64 : QString();
    }
    file.insert("xxh64", textOrNull(xxh64));
    QJsonArray places;
    // Bounded by both counts, since f indexes the outcome's folders and the list at once. With a
    // folderCount of 2 and three folders, two places are written.
    for (int f = 0; f < outcome.folderCount && f < folders.size(); ++f) {
        places.append(outcomeFolder(outcome, f, folders.at(f)));
    }
    file.insert("folders", places);
    file.insert("reason", reasonName(outcome.reason));
    // NoReason gives null here as it does for "reason", so the two keys are null together for a
    // file without one.
    file.insert("reasonText", outcome.reason == DownloadOutcome::NoReason
                                  ? QJsonValue()
                                  : QJsonValue(BatchWords::reason(outcome.reason, outcome.detail,
                                                                  outcome.otherDetail)));
    // The raw numbers that reasonText is worded from, written even when there is no reason.
    file.insert("detail", double(outcome.detail));
    file.insert("otherDetail", double(outcome.otherDetail));
    return file;
}

// One manifest entry held against the disk. "result" is the group and "reason" the exact cause,
// which is null, like reasonText, when the file passed.
QJsonObject check(const QString& folder, const ManifestCheck& check, const QString& renamedTo)
{
    QJsonObject file;
    file.insert("folder", folder);
    file.insert("name", check.recorded.path);
    file.insert("result", checkGroup(check.result));
    file.insert("verified", check.ok());
    // What the disk holds, when it was read.
    file.insert("size", bytesOrNull(check.size));
    file.insert("xxh64", textOrNull(check.xxh64));
    file.insert("recordedSize", bytesOrNull(check.recorded.size));
    // The entry's hash the bytes were held against, and theirs in its format.
    file.insert("hashFormat", check.expected.value.isEmpty()
                                  ? QJsonValue()
                                  : QJsonValue(ManifestHash::elementOf(check.expected.format)));
    // Null together with hashFormat, since both depend on expected.value being there.
    file.insert("recordedHash", textOrNull(check.expected.value));
    file.insert("foundHash", textOrNull(check.found));
    file.insert("reason", check.ok() ? QJsonValue() : QJsonValue(checkName(check.result)));
    file.insert("reasonText",
                check.ok() ? QJsonValue() : QJsonValue(ManifestWords::checkWord(check)));
    file.insert("renamedTo", textOrNull(renamedTo));
    return file;
}

// A file found in the folder but not in its manifest, so it has no check result and no hashes.
// renamedFrom is null unless an earlier name is known.
QJsonObject unrecorded(const QString& folder, const ManifestVerify::Unrecorded& file)
{
    QJsonObject entry;
    entry.insert("folder", folder);
    entry.insert("name", file.path);
    // Written directly, with no null for an unknown size as bytesOrNull() would give.
    entry.insert("size", double(file.size));
    entry.insert("renamedFrom", textOrNull(file.renamedFrom));
    return entry;
}

} // namespace OffloadJson
