/*
 * Supplies the command line's sentences: the outcome of each recording, refusals, settings file
 * errors and usage errors. Most functions only fill names into one translated text. The ones with
 * decisions are outcomeWord(), which turns result, reason and the places of the copies into a
 * phrase, and settingRefused(), which finds the rule to quote from the key. outcomeLine() puts the
 * name before outcomeWord(), while warnings() takes only the changed copies, from the same
 * BatchWords call that outcomeWord() appends. Nothing is printed here; the caller gets strings.
 */
#include "OffloadWords.h"

#include "BatchWords.h"
#include "DownloadOutcome.h"
#include "FaultWords.h"
#include "Settings.h"

#include <QCoreApplication>

#include <cerrno>

namespace {
// Between an outcome and what it adds, as in the batch's summary.
const char Separator[] = " \u00b7 ";

// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

namespace OffloadWords {

QString outcomeLine(const BatchOutcome& outcome)
{
    return tr("%1: %2").arg(outcome.name, outcomeWord(outcome));
}

QString reportAt(const QString& path)
{
    return tr("Report: %1").arg(path);
}

QString outcomeWord(const BatchOutcome& outcome)
{
    QString word;
    switch (outcome.result) {
    case DownloadOutcome::Downloaded:
        // The stored name is told only when it differs from the name on the camera; an empty
        // localName counts as no difference.
        word = outcome.localName.isEmpty() || outcome.localName == outcome.name
                   ? tr("downloaded")
                   : tr("stored as %1").arg(outcome.localName);
        // A changed part does not make the download fail, so its reason goes in brackets behind
        // the success: "downloaded (...)" or "stored as F0006-1.MP4 (...)".
        if (outcome.reason == DownloadOutcome::PartChanged) {
            word = tr("%1 (%2)").arg(
                word, BatchWords::reason(outcome.reason, outcome.detail, outcome.otherDetail));
        }
        break;
    case DownloadOutcome::AlreadyDownloaded:
        // Fetched for the backup alone, or to check a file no manifest
        // recorded: not already downloaded.
        if (!outcome.safeIn.isEmpty()) {
            // The order of these tests matters. A known safe place wins over the rest, then a copy
            // made for the backup, and only then the question whether the download folder's file
            // was checked.
            word = tr("already safe in %1").arg(outcome.safeIn);
        } else if (outcome.copiedToBackup()) {
            word = outcome.reason == DownloadOutcome::AlreadyThereChecked
                       ? tr("copied to the backup folder; the download folder had it (checked)")
                       : tr("copied to the backup folder; the download folder had it");
        } else if (outcome.reason == DownloadOutcome::AlreadyThereChecked || outcome.fetched()) {
            // fetched() counts as checked even when the reason does not say so. Plain "already
            // downloaded" is left for a file that was neither fetched nor checked.
            word = tr("already there (checked)");
        } else {
            word = tr("already downloaded");
        }
        break;
    case DownloadOutcome::Failed:
        word = tr("failed: %1")
                   .arg(BatchWords::reason(outcome.reason, outcome.detail, outcome.otherDetail));
        break;
    case DownloadOutcome::Cancelled:
        word = tr("cancelled");
        break;
    // Takes in a recording whose turn has not come, which has none of the four results above.
    default:
        word = tr("not started");
        break;
    }
    // Runs after every result, so a changed copy is told even behind a failed or cancelled
    // recording. Several changed copies follow one another, each with its own separator.
    for (const QString& changed : BatchWords::changedCopies(outcome)) {
        word += QString::fromUtf8(Separator) + changed;
    }
    return word;
}

QStringList warnings(const BatchOutcome& outcome)
{
    // Empty when no copy has changed, so the caller has nothing to print for such a file.
    QStringList lines;
    for (const QString& changed : BatchWords::changedCopies(outcome)) {
        lines << tr("%1: %2").arg(outcome.name, changed);
    }
    return lines;
}

QStringList listHeads()
{
    // The order is fixed: the cells of each row have to follow it.
    return {tr("Name"), tr("Date"), tr("Size"), tr("Duration"), tr("Downloaded")};
}

QString yes()
{
    return tr("yes");
}

QString no()
{
    return tr("no");
}

QString refusedWithoutYes()
{
    // True only if it is said before the first command goes out; the same holds for
    // refusedNotSafe().
    return tr("Nothing was sent to the camera: add --yes to go ahead.");
}

QString refusedNotSafe()
{
    // One literal, as the translation table finds it.
    // clang-format off
    return tr("Nothing was sent to the camera: a recording is not safe yet; add --force to go ahead anyway.");
    // clang-format on
}

QString folderBusy(const QString& folder)
{
    return tr("another copy of the program is downloading into %1").arg(folder);
}

QString verifyHead(const QString& folder)
{
    return tr("Folder %1:").arg(folder);
}

QString settingsFileUnusable(const QString& file, FileProblem problem, int error)
{
    QString why;
    switch (problem) {
    case FileProblem::Missing:
        why = tr("there is no such file");
        break;
    case FileProblem::NotRegular:
        why = tr("not a regular file");
        break;
    case FileProblem::Unreadable:
        // Only this problem looks at error, so the caller must pass the errno with it; left at its
        // default the text would read "error 0". The two permission codes get words, any other
        // code its number.
        why =
            error == EACCES || error == EPERM ? tr("permission denied") : tr("error %1").arg(error);
        break;
    }
    return tr("the settings file %1 cannot be read: %2").arg(file, why);
}

QString settingRefused(const QString& file, const QString& key, const QString& value)
{
    // The settings dialog's rules, the key named as the file names it.
    QString rule;
    // Matched by the end of the key, so the rule holds for an address or a port in any group of
    // the file. The keys below are compared whole.
    if (key.endsWith(QLatin1String("/address"))) {
        rule = tr("%1 must be an IPv4 address: four numbers from 0 to 255.").arg(key);
    } else if (key.endsWith(QLatin1String("/port"))) {
        // The limits come from Settings, so the text follows when they change there.
        rule = tr("%1 must be a port from %2 to %3.")
                   .arg(key)
                   .arg(Settings::MinPort)
                   .arg(Settings::MaxPort);
    } else if (key == QLatin1String(Settings::WaitMinutesKey)) {
        rule = tr("%1 must be a whole number from %2 to %3.")
                   .arg(key)
                   .arg(Settings::MinWaitMinutes)
                   .arg(Settings::MaxWaitMinutes);
    } else if (key == QLatin1String(Settings::AfterCommandLimitKey)) {
        rule = tr("%1 must be a whole number from %2 to %3.")
                   .arg(key)
                   .arg(Settings::MinAfterCommandMinutes)
                   .arg(Settings::MaxAfterCommandMinutes);
    } else if (key == QLatin1String(Settings::AfterCommandKey)) {
        // One literal, as the translation table finds it.
        // clang-format off
        rule = tr("%1 must be a program and its arguments: every quote closed, and none of | & ; < > ( ) $ ` outside quotes.").arg(key);
        // clang-format on
    } else if (key == QLatin1String(Settings::LanguageKey)) {
        rule = tr("%1 must be en or zh.").arg(key);
    } else {
        // Every key not named above is taken for a folder or file path. A new setting of another
        // kind needs its own branch before this one, or its user is told to write a full path.
        rule = tr("%1 must be a full path, starting with / or ~/.").arg(key);
    }
    // rule is already complete and value comes straight from the file. One arg() call puts all
    // three in together, so a value such as "%1" is shown as it stands.
    return tr("%1: %2 It says \"%3\".").arg(file, rule, value);
}

QString unknownCommand(const QString& command)
{
    return tr("unknown command: %1").arg(command);
}

QString unknownOption(const QString& option)
{
    return tr("unknown option: %1").arg(option);
}

QString needsValue(const QString& option)
{
    return tr("%1 needs a value").arg(option);
}

QString notOnCard(const QString& name)
{
    return tr("not on the card: %1").arg(name);
}

QString unexpectedArgument(const QString& argument)
{
    return tr("unexpected argument: %1").arg(argument);
}

QString nothingToDownload()
{
    // The option names are part of the source text here and in the refusals; renaming an option
    // means changing these texts and their translations together.
    return tr("nothing to download: give --all or the names of recordings");
}

QString allAndNames()
{
    return tr("--all and names cannot be given together");
}

// The braces are no placeholder for arg(): {job} is shown just as the user wrote it in the
// template.
QString jobNeeded()
{
    // One literal, as the translation table finds it.
    // clang-format off
    return tr("the setting download/folder_template uses {job}: give the job code with --job CODE");
    // clang-format on
}

QString deleteNeedsNames()
{
    return tr("delete needs the names of recordings");
}

QString notAbsoluteFolder(const QString& folder)
{
    return tr("not an absolute folder: %1").arg(folder);
}

} // namespace OffloadWords
