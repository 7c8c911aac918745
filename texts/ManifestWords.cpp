/*
 * Puts the results of reading, checking and writing a folder's manifest into translated words. Two
 * private helpers carry the failures: fileError() words an errno for a file, and problem() words
 * what a ManifestHistory reports, going through fileError() when the trouble was a read. The
 * public sentences wrap those words with what follows for the user, so one cause reads the same in
 * each of them. For checks, checkWord() words a single result, checkLine() puts the path before
 * it, and checkSummary() counts a whole list.
 */
#include "ManifestWords.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace {
const char Separator[] = " \u00b7 ";
// Shifting right by 20 divides by 1048576 and rounds down: 3145728 bytes give 3 MiB.
constexpr int MiBShift = 20;

QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// What an errno says of file, in words: "ascmhl is not a folder".
QString fileError(const QString& file, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return tr("%1: permission denied").arg(file);
    case ENOENT:
        return tr("%1 is missing").arg(file);
    case ENOTDIR:
        return tr("%1 is not a folder").arg(file);
    case EISDIR:
        return tr("%1 is a folder").arg(file);
    case EINVAL: // what BeneathFile says of a file that is no regular file
        return tr("%1 is not a regular file").arg(file);
    case ELOOP:
        return tr("%1 is a link").arg(file);
    case EFBIG:
        return tr("%1 is too large").arg(file);
    // Here this code stands for content that does not parse as a manifest; the system's own text
    // for it speaks of a bad message.
    case EBADMSG:
        return tr("%1 is not a valid manifest file").arg(file);
    case EROFS:
        return tr("%1 is on a disk that cannot be written").arg(file);
    case ENOSPC:
    case EDQUOT:
        return tr("%1: the disk is full").arg(file);
    case EIO:
        return tr("%1: the disk failed to read or write").arg(file);
    default:
        break;
    }
    // Any other code gets the C library's text, which comes in the encoding of the locale. Both
    // values go in with one arg() call, so a "%2" inside a file name is not taken for the second
    // placeholder.
    return tr("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(error)));
}

// folder stands for the folder itself where the history names no file.
QString problem(const QString& folder, const ManifestHistory& history)
{
    // The sentences need a subject even when the trouble is with the folder as a whole.
    const QString file = history.problemFile().isEmpty() ? folder : history.problemFile();
    switch (history.problem()) {
    // The only case that carries an errno; the others are told apart by the problem itself, though
    // several use the same words as fileError().
    case ManifestHistory::Problem::CannotRead:
        return fileError(file, history.problemError());
    case ManifestHistory::Problem::NotValid:
        return tr("%1 is not a valid manifest file (line %2)").arg(file).arg(history.problemLine());
    case ManifestHistory::Problem::Missing:
        return tr("%1 is missing").arg(file);
    case ManifestHistory::Problem::C4Differs:
        return tr("%1 does not match its C4 ID in the chain").arg(file);
    case ManifestHistory::Problem::OutsidePath:
        return tr("%1 names a path outside the folder: %2").arg(file, history.problemPath());
    case ManifestHistory::Problem::Link:
        return tr("%1 is a link").arg(file);
    case ManifestHistory::Problem::NotRegular:
        return tr("%1 is not a regular file").arg(file);
    case ManifestHistory::Problem::NotFolder:
        return tr("%1 is not a folder").arg(file);
    case ManifestHistory::Problem::TooLarge:
        return tr("%1 is too large (over %2 MiB)")
            .arg(file)
            .arg(ManifestHistory::MaxFileSize >> MiBShift);
    // Without a problem the words are empty, and a sentence built on them would end in a bare
    // colon or empty brackets. unreadable(), batchWithout() and notCounted() therefore expect a
    // history that has one.
    case ManifestHistory::Problem::None:
        break;
    }
    return QString();
}
} // namespace

namespace ManifestWords {

QString checkWord(const ManifestCheck& check)
{
    QString word;
    switch (check.result) {
    case ManifestCheck::Result::Ok:
        word = tr("ok");
        break;
    case ManifestCheck::Result::SizeDiffers:
        word = tr("differs: %1 bytes where the manifest records %2")
                   .arg(check.size)
                   .arg(check.recorded.size);
        break;
    case ManifestCheck::Result::HashDiffers:
        // XXH64 has its name inside the sentence. Other formats fill theirs in as %1, which moves
        // the found value to %2 and the recorded one to %3; a translation has to cover both texts.
        if (check.expected.format == ManifestHash::Format::Xxh64) {
            word = tr("differs: XXH64 %1 where the manifest records %2")
                       .arg(check.found, check.expected.value);
        } else {
            word = tr("differs: %1 %2 where the manifest records %3")
                       .arg(ManifestHash::nameOf(check.expected.format), check.found,
                            check.expected.value);
        }
        break;
    case ManifestCheck::Result::Missing:
        word = tr("missing");
        break;
    case ManifestCheck::Result::Unreadable:
        word = tr("cannot be read (error %1)").arg(check.error);
        break;
    // Kept apart from ok: with no hash to compare, nothing is known about the content.
    case ManifestCheck::Result::Unchecked:
        word = tr("not checked: the manifest records no hash of it to check against");
        break;
    case ManifestCheck::Result::NotRegular:
        word = tr("not a regular file");
        break;
    case ManifestCheck::Result::Link:
        // where names the part that is the link, which need not be the recorded file:
        // "clips/F0006.MP4: clips is a link" comes out of checkLine() when where is "clips".
        word = check.where.isEmpty() ? tr("a link") : tr("%1 is a link").arg(check.where);
        break;
    }
    return word;
}

QString checkLine(const ManifestCheck& check)
{
    return tr("%1: %2").arg(check.recorded.path, checkWord(check));
}

QString checkSummary(const QVector<ManifestCheck>& checks, int unrecorded)
{
    int ok = 0;
    int different = 0;
    int missing = 0;
    int unreadable = 0;
    int unchecked = 0;
    // Each check adds to exactly one counter, so the five counters add up to checks.size(). A
    // result added to the enum needs a case here, or its files would be missing from the parts.
    for (const ManifestCheck& check : checks) {
        switch (check.result) {
        case ManifestCheck::Result::Ok:
            ++ok;
            break;
        case ManifestCheck::Result::SizeDiffers:
        case ManifestCheck::Result::HashDiffers:
            ++different;
            break;
        case ManifestCheck::Result::Missing:
            ++missing;
            break;
        // A link or a special file counts as unreadable: its content was not compared, so it must
        // not pass as a match.
        case ManifestCheck::Result::Unreadable:
        case ManifestCheck::Result::NotRegular:
        case ManifestCheck::Result::Link:
            ++unreadable;
            break;
        case ManifestCheck::Result::Unchecked:
            ++unchecked;
            break;
        }
    }
    // The first part is there even with no checks, as "0 of 0"; the others appear only above zero.
    // Five checks with 3 ok, 1 HashDiffers and 1 Link, and 2 unrecorded files, give 3 of 5
    // matching, 1 different, 1 unreadable, 2 not recorded.
    QStringList parts{tr("%1 of %2 recorded files match").arg(ok).arg(checks.size())};
    if (different > 0) {
        parts << tr("%1 different").arg(different);
    }
    if (missing > 0) {
        parts << tr("%1 missing").arg(missing);
    }
    if (unreadable > 0) {
        parts << tr("%1 unreadable").arg(unreadable);
    }
    if (unchecked > 0) {
        parts << tr("%1 not checked").arg(unchecked);
    }
    // These files are not in checks, so they are on top of the total in the first part.
    if (unrecorded > 0) {
        parts << tr("%1 not recorded").arg(unrecorded);
    }
    // The middle dot takes two bytes in UTF-8, so the separator must be decoded as UTF-8 and not
    // as Latin-1.
    return parts.join(QString::fromUtf8(Separator));
}

QString unrecordedLine(const ManifestVerify::Unrecorded& file)
{
    if (file.renamedFrom.isEmpty()) {
        return tr("not recorded: %1").arg(file.path);
    }
    return tr("not recorded: %1 (likely %2 renamed: same size and hash)")
        .arg(file.path, file.renamedFrom);
}

QString noManifest(const QString& folder)
{
    return tr("There is no manifest in %1: nothing to verify.").arg(folder);
}

QString unreadable(const QString& folder, const ManifestHistory& history)
{
    return tr("The manifest in %1 cannot be read: %2").arg(folder, problem(folder, history));
}

QString batchWithout(const QString& folder, const ManifestHistory& history)
{
    return tr("The manifest in %1 cannot be read (%2): the batch goes on without one there.")
        .arg(folder, problem(folder, history));
}

QString notCounted(const QString& folder, const ManifestHistory& history)
{
    return tr("The manifest in %1 cannot be read (%2): nothing there counts as safe.")
        .arg(folder, problem(folder, history));
}

// An empty file means the failure belongs to the folder itself, which is then named in the
// brackets too.
QString notWritten(const QString& folder, const QString& file, int error)
{
    // clang-format off
    return tr("The manifest in %1 could not be written (%2): its copies are stored but not recorded, so not safe.")
        .arg(folder, fileError(file.isEmpty() ? folder : file, error));
    // clang-format on
}

} // namespace ManifestWords
