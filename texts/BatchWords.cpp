/*
 * Turns the state and the results of a download batch into translated text, without touching a
 * disk or the camera. progress() describes a running batch from one snapshot; summary() walks the
 * finished outcomes once, sorts them into counters and lists, then joins the parts that have
 * something to say. The two verdict functions word a card census, and reason() maps a failure code
 * and its two numbers to a phrase. bytes() and duration() format sizes and times for the others,
 * and listed() cuts long name lists short. Nothing is kept between calls, so the order of calls
 * does not matter.
 */
#include "BatchWords.h"

#include "DownloadOutcome.h"
#include "FaultWords.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
// Failed files the summary names; the rest are counted.
constexpr int NamedFailures = 3;
// Files stored under a new name that the summary names.
constexpr int NamedRenames = 3;
// Changed copies the summary words in full; the rest are counted.
constexpr int NamedChanges = 3;
// Recordings not safe that the verdict names.
constexpr int NamedNotSafe = 3;
// Earlier offloads' folders the summary names for the recordings they hold.
constexpr int NamedSafePlaces = 3;
// Sizes step by 1024 although the units read KB, MB and so on: 1536 bytes become "1.5 KB".
constexpr qint64 BytesPerKiB = 1024;
constexpr qint64 MsPerSecond = 1000;
constexpr qint64 SecondsPerMinute = 60;
constexpr qint64 SecondsPerHour = 3600;
const char Separator[] = " \u00b7 ";

// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The first shown of names, then how many more (extra counted among them).
QString listed(const QStringList& names, int shown, int extra = 0)
{
    // qMin keeps a list shorter than shown from giving a negative rest. Five names with shown 3
    // and extra 2 give 5 - 3 + 2 = 4 more; two names with shown 3 and no extra give 0.
    const int more = int(names.size()) - qMin(shown, int(names.size())) + extra;
    QString text = names.mid(0, shown).join(tr(", "));
    if (more > 0) {
        // With no names but a positive extra there is nothing to set a comma after, so the text is
        // just "and 2 more".
        text += (text.isEmpty() ? QString() : tr(", ")) + tr("and %1 more").arg(more);
    }
    return text;
}
} // namespace

namespace BatchWords {

QString progress(const BatchProgress& now)
{
    // While preparing, no other field of the snapshot is read.
    if (now.preparing) {
        return preparing();
    }
    QString text;
    // Waiting comes first, so that a narrow line still says it.
    if (now.waiting && !now.cancelling) {
        // Cancelling outranks waiting: once a cancel is under way, only the "Cancelling" wording
        // appears, even if no data arrives.
        text = waiting(now.sinceDataMs) + Separator;
    }
    if (now.cancelling) {
        text += tr("Cancelling: %1").arg(now.name);
    } else {
        text += now.name;
    }
    // current counts from zero, so the first file reads "file 1 of 5".
    text += Separator + tr("file %1 of %2").arg(now.current + 1).arg(now.count);
    text += Separator + tr("%1 of %2").arg(bytes(now.done), bytes(now.total));
    // Below 1 KB/s the speed reads as "0 B/s" and the time left means
    // nothing: neither is shown, nor while nothing arrives.
    if (now.secondsLeft >= 0 && !now.waiting) {
        // A negative secondsLeft means there is no estimate, and hides the speed along with the
        // time; zero is still shown, as "0 s left".
        text += Separator + tr("%1/s").arg(bytes(qint64(now.bytesPerSecond)));
        text += Separator + tr("%1 left").arg(duration(now.secondsLeft));
    }
    return text;
}

QString preparing()
{
    return tr("Preparing…");
}

QString waiting(qint64 sinceDataMs)
{
    // Whole seconds, cut and not rounded: 12999 ms reads "12 s".
    return tr("Waiting for the camera… (no data for %1)").arg(duration(sinceDataMs / MsPerSecond));
}

QString diveFolder(const QString& folder)
{
    return tr("Dive folder: %1").arg(folder);
}

// The outcomes are counted first and worded afterwards, so the order of the parts is fixed
// whatever order the files came in. Only the "Downloaded" part is unconditional; the others appear
// when they have something to count.
QString summary(const QVector<BatchOutcome>& outcomes, bool cancelled)
{
    int downloaded = 0;
    int already = 0;
    int checked = 0;
    int notDone = 0;
    // Files stored now in the backup folder, and whether any of them was
    // fetched for the backup alone (the download folder held it).
    int backedUp = 0;
    bool backupAlone = false;
    // Recordings an earlier offload's folder holds safe, and those folders.
    int safeElsewhere = 0;
    QStringList safePlaces;
    QStringList failures;
    QStringList renamed;
    QStringList changed;
    for (const BatchOutcome& item : outcomes) {
        // Gathered before the switch, so a changed copy is reported whatever the file's result, a
        // failure included.
        changed << changedCopies(item);
        if (item.copiedToBackup()) {
            ++backedUp;
        }
        switch (item.result) {
        case DownloadOutcome::Downloaded:
            ++downloaded;
            // A name beside a copy that changed on the disk is said with it.
            if (item.localName != item.name && item.copyIn(0).changed.isEmpty()) {
                renamed << item.localName;
            }
            break;
        case DownloadOutcome::AlreadyDownloaded:
            // Fetched for another folder: not already downloaded.
            if (!item.safeIn.isEmpty()) {
                // Tested before copiedToBackup(), so a file with safeIn set is counted here even
                // if a backup copy was stored too, and does not set backupAlone.
                ++safeElsewhere;
                if (!safePlaces.contains(item.safeIn)) {
                    safePlaces << item.safeIn;
                }
            } else if (item.copiedToBackup()) {
                // Adds to neither already nor checked: such a file shows up only in the backedUp
                // count, which this flag makes visible.
                backupAlone = true;
            } else if (item.reason == DownloadOutcome::AlreadyThereChecked || item.fetched()) {
                ++checked;
            } else {
                ++already;
            }
            break;
        case DownloadOutcome::Failed:
            // Both values go into one arg() call, so a file name holding "%2" is not taken for a
            // placeholder.
            failures << tr("%1 (%2)").arg(item.name,
                                          reason(item.reason, item.detail, item.otherDetail));
            break;
        default:
            // Any other result counts as not done; it is mentioned only if the batch was
            // cancelled.
            ++notDone;
            break;
        }
    }
    QStringList parts;
    parts << tr("Downloaded %1 of %2").arg(downloaded).arg(outcomes.size());
    // Two files downloaded with a backup copy each, and a third fetched for the backup alone, read
    // "3 copied to the backup folder". Without that third file the part is left out.
    if (backupAlone) {
        parts << tr("%1 copied to the backup folder").arg(backedUp);
    }
    if (already > 0) {
        parts << tr("%1 already downloaded").arg(already);
    }
    if (checked > 0) {
        parts << tr("%1 already there (checked)").arg(checked);
    }
    if (safeElsewhere > 0) {
        // The number is filled in before the list, so that no later arg() searches the folder
        // names for placeholders. The renamed and failed parts below keep the same order.
        parts << tr("%1 already safe in %2")
                     .arg(safeElsewhere)
                     .arg(listed(safePlaces, NamedSafePlaces));
    }
    parts << changed.mid(0, NamedChanges);
    // Five changed copies give three full sentences and "2 more changed on the disk".
    if (changed.size() > NamedChanges) {
        parts << tr("%1 more changed on the disk").arg(changed.size() - NamedChanges);
    }
    if (!renamed.isEmpty()) {
        parts << tr("%1 stored under a new name: %2")
                     .arg(renamed.size())
                     .arg(listed(renamed, NamedRenames));
    }
    if (!failures.isEmpty()) {
        parts << tr("%1 failed: %2").arg(failures.size()).arg(listed(failures, NamedFailures));
    }
    if (cancelled && notDone > 0) {
        parts << tr("cancelled: %1 not downloaded").arg(notDone);
    }
    return parts.join(Separator);
}

QStringList changedCopies(const BatchOutcome& outcome)
{
    QStringList said;
    for (int i = 0; i < outcome.copies.size(); ++i) {
        const BatchOutcome::Copy& copy = outcome.copies.at(i);
        if (copy.changed.isEmpty()) {
            continue;
        }
        // localName is quoted as the good copy only if holds() says so; otherwise the sentence
        // tells that none was stored.
        const bool good = copy.holds();
        // One literal each, as the translation table finds it.
        // clang-format off
        if (i == 0) {
            // Index 0 is worded as the download folder, every later index as the backup folder, so
            // the order of copies matters here.
            said << (good ? tr("the copy under %1 differs from its record (disk fault?); the good copy is now %2").arg(copy.changed, copy.localName)
                          : tr("the copy under %1 differs from its record (disk fault?); no good copy was stored").arg(copy.changed));
        } else {
            said << (good ? tr("the copy under %1 in the backup folder differs from its record (disk fault?); the good copy there is now %2").arg(copy.changed, copy.localName)
                          : tr("the copy under %1 in the backup folder differs from its record (disk fault?); no good copy was stored there").arg(copy.changed));
        }
        // clang-format on
    }
    return said;
}

QString verdict(const CardCensus& card)
{
    const int count = card.recordings();
    // safe() alone picks the sentence; pending() is read only for the second one.
    if (card.safe()) {
        return tr("Safe to format: %1 of %2").arg(count).arg(count);
    }
    return tr("%1 of %2 not safe").arg(card.pending()).arg(count);
}

QString verdictNamed(const CardCensus& card)
{
    const QString head = verdict(card);
    // A card can be not safe with no names to give, when just left-out recordings are pending. The
    // plain verdict is returned then, without a colon.
    if (card.safe() || card.notSafe().isEmpty()) {
        return head;
    }
    // The left-out recordings have no name here and join the rest: one name and two left out end
    // in "A.MP4, and 2 more".
    return tr("%1: %2").arg(head, listed(card.notSafe(), NamedNotSafe, card.leftOut()));
}

QString checkingCopies()
{
    return tr("Checking the copies…");
}

// What detail and otherDetail mean depends on code: a status, a ReplyFault, a byte count,
// milliseconds or an error number. Whoever records a reason must fill them to match its case here.
QString reason(int code, qint64 detail, qint64 otherDetail)
{
    switch (code) {
    case DownloadOutcome::CameraStatus:
        return tr("the camera answered %1").arg(detail);
    case DownloadOutcome::CameraSilent:
        return tr("the camera stopped sending");
    case DownloadOutcome::ConnectionLost:
        return tr("the connection was lost");
    case DownloadOutcome::CameraUnreachable:
        return tr("the camera could not be reached");
    case DownloadOutcome::ReplyUnusable:
        return FaultWords::unreadable(ReplyFault(detail));
    case DownloadOutcome::DiskFull:
        // otherDetail is the size of the kept part; at zero, no part is mentioned.
        return otherDetail > 0
                   ? tr("the disk is full; a part of %1 is kept to resume").arg(bytes(otherDetail))
                   : tr("the disk is full");
    case DownloadOutcome::FolderNotWritable:
        return tr("the folder cannot be written");
    case DownloadOutcome::NameRefused:
        return tr("the name is not allowed");
    case DownloadOutcome::NoFreeName:
        return tr("no free name is left in the folder");
    case DownloadOutcome::SizesDisagree:
        // The sizes are given to the byte: through bytes(), 1048576 and 1048577 would both read
        // "1.0 MB".
        return tr("the camera's sizes for this recording disagree: %1 and %2")
            .arg(detail)
            .arg(otherDetail);
    case DownloadOutcome::PastSize:
        return tr("the camera sent more than the recording's size");
    case DownloadOutcome::WouldFillDisk:
        return tr("the camera's reply has no size and would fill the disk");
    case DownloadOutcome::PartsFolderIsFile:
        return tr("a file named .partial in the download folder stands where the part files go");
    case DownloadOutcome::PartsFolderIsLink:
        return tr("a link named .partial in the download folder stands where the part files go");
    case DownloadOutcome::CameraGone:
        return tr("the camera did not come back within %1").arg(duration(detail / MsPerSecond));
    case DownloadOutcome::CopyDiffers:
        return tr("the copy on the disk differs from what the camera sent (disk fault?)");
    case DownloadOutcome::BackupNotWritable:
        return tr("the backup folder cannot be written");
    case DownloadOutcome::PartChanged:
        return tr("the kept part no longer matched the camera's recording; all fetched anew");
    default:
        // A code without a case of its own ends here too, with its detail shown as an error
        // number.
        return tr("the file could not be written (error %1)").arg(detail);
    }
}

QString folderBusy()
{
    return tr("another copy of the program is downloading into this folder");
}

QString noRoom(qint64 needed, qint64 available, const QString& folder)
{
    return tr("The download needs %1, %2 free in %3: nothing was fetched.")
        .arg(bytes(needed), bytes(available), folder);
}

QString sameFolderTwice(const QString& folder)
{
    return tr("The folder %1 is given twice among the download's folders: nothing was fetched.")
        .arg(folder);
}

QString bytes(qint64 count)
{
    if (count < BytesPerKiB) {
        return QString("%1 B").arg(count);
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(count) / BytesPerKiB;
    int unit = 0;
    // Divides until the value is below 1024 or the units run out: 10485760 bytes go from 10240 KB
    // to "10.0 MB". Past the last unit the number just grows, so sizes beyond 1024 TB stay in TB.
    while (value >= BytesPerKiB && unit + 1 < int(sizeof units / sizeof units[0])) {
        value /= BytesPerKiB;
        ++unit;
    }
    return QString("%1 %2").arg(value, 0, 'f', 1).arg(units[unit]);
}

QString duration(qint64 seconds)
{
    if (seconds < SecondsPerMinute) {
        return tr("%1 s").arg(seconds);
    }
    if (seconds < SecondsPerHour) {
        // The second number is padded to two digits: 187 s gives 3 and 7, shown as "3 min 07 s".
        return tr("%1 min %2 s")
            .arg(seconds / SecondsPerMinute)
            .arg(seconds % SecondsPerMinute, 2, 10, QChar('0'));
    }
    // Seconds are dropped from an hour on. The operators work from left to right: 3900 % 3600 is
    // 300, and 300 / 60 is 5, hence "1 h 05 min".
    return tr("%1 h %2 min")
        .arg(seconds / SecondsPerHour)
        .arg(seconds % SecondsPerHour / SecondsPerMinute, 2, 10, QChar('0'));
}

} // namespace BatchWords
