/*
 * Gathers a batch's entries in memory and writes them as one generation file, then replaces the
 * chain with one that names it. open() reads the history, record() keeps one entry per path, and
 * commit() reads the history again before it writes attachments, generation and chain, in that
 * order. The generation records the attachments' hashes and the chain holds the generation's C4
 * ID, so each step needs the one before it. The pending entries are cleared only once the chain is
 * in place.
 */
#include "ManifestFolder.h"

#include "BeneathFile.h"
#include "C4Id.h"
#include "ManifestIgnore.h"
#include "ManifestXml.h"
#include "SafeFile.h"
#include "Xxh64.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KELPY_VERSION
// Used when the build defines no version; it ends up as the tool version in each generation.
#define KELPY_VERSION "unknown"
#endif

namespace {
// A minimum width: 7 becomes "0007", while 12345 keeps its five digits.
constexpr int NumberDigits = 4;
constexpr mode_t FolderMode = 0755;
// The name a folder without one (the root) gives its generations.
const char RootName[] = "root";

// The errno that says what is wrong with a history found unreadable at the
// commit, so that the words name it.
int errorOf(const ManifestHistory& history)
{
    switch (history.problem()) {
    case ManifestHistory::Problem::CannotRead:
        return history.problemError();
    case ManifestHistory::Problem::Missing:
        return ENOENT;
    case ManifestHistory::Problem::Link:
        return ELOOP;
    case ManifestHistory::Problem::NotFolder:
        return ENOTDIR;
    case ManifestHistory::Problem::NotRegular:
        return EINVAL; // as BeneathFile says it of a file
    case ManifestHistory::Problem::TooLarge:
        return EFBIG;
    case ManifestHistory::Problem::NotValid:
    case ManifestHistory::Problem::C4Differs:
    case ManifestHistory::Problem::OutsidePath:
    case ManifestHistory::Problem::None:
        break;
    }
    // Shared by the problems that lie in what the files contain. None ends here too, though
    // commit() asks only about an unreadable history.
    return EBADMSG;
}

// The text with every character XML cannot hold left out.
QString representablePart(const QString& text)
{
    QString kept;
    for (int i = 0; i < text.size(); ++i) {
        // A character above U+FFFF takes two UTF-16 units. They are tested as one, since XML
        // allows neither half alone.
        const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, width);
        if (ManifestXml::representable(one)) {
            kept += one;
        }
        // The loop itself adds one, so a pair advances by two in all.
        i += width - 1;
    }
    return kept;
}

// A modification time as the folder's file has it, or none.
QDateTime modifiedAt(int folder, const QString& name)
{
    struct stat status = {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return QDateTime();
    }
    constexpr qint64 MsPerSecond = 1000;
    constexpr qint64 NsPerMs = 1000 * 1000;
    // 1 s and 500000000 ns give 1000 + 500 = 1500 ms; anything finer than a millisecond is cut
    // off.
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * MsPerSecond +
                                          status.st_mtim.tv_nsec / NsPerMs);
}
} // namespace

ManifestFolder ManifestFolder::open(const QString& folder)
{
    ManifestFolder manifest;
    manifest.folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    manifest.past = ManifestHistory::read(manifest.folder);
    return manifest;
}

const ManifestRecord* ManifestFolder::recordOf(const QString& name) const
{
    // A pending entry hides the history's. The pointer leads into entries or past, so a later
    // record() or commit() can invalidate it.
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).path == name) {
            return &entries.at(i);
        }
    }
    return past.last(name);
}

bool ManifestFolder::record(const QString& name, qint64 size, const QDateTime& lastModified,
                            const QString& xxh64, Action action, const QDateTime& hashDate)
{
    // Lower-case digits only: a hash written in upper case is refused, not converted.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16}$"));
    if (!usable() || !ManifestHistory::insideFolder(name) || !ManifestXml::representable(name) ||
        !hex.match(xxh64).hasMatch()) {
        return false;
    }
    ManifestRecord entry;
    entry.path = name;
    entry.size = size;
    entry.lastModified = lastModified;
    entry.xxh64 = xxh64;
    entry.action = action;
    entry.hashDate = hashDate;
    // A replacement keeps the place of the first entry, so the order is that in which names were
    // first recorded.
    for (ManifestRecord& earlier : entries) {
        if (earlier.path == name) {
            earlier = entry;
            return true;
        }
    }
    entries << entry;
    return true;
}

QString ManifestFolder::generationName(int number, const QString& folder, const QDateTime& moment)
{
    // cleanPath() drops the trailing "/", without which fileName() would be empty for
    // "/media/card/".
    QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (name.isEmpty()) {
        name = QLatin1String(RootName);
    }
    // Number 7 of "/media/card/" starts with "0007_card_", followed by date and time in UTC. Name
    // and moment go in through one arg() call, so that a "%3" in a folder's name is not itself
    // filled in.
    return QStringLiteral("%1_%2_%3Z.mhl")
        .arg(number, NumberDigits, 10, QLatin1Char('0'))
        .arg(name, moment.toUTC().toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
}

void ManifestFolder::setCreatorNotes(const QString& authorName, const QString& note)
{
    // Trimmed last, so that blanks laid bare by a dropped character go too.
    author = representablePart(authorName).trimmed();
    comment = representablePart(note).trimmed();
}

bool ManifestFolder::commit(const QDateTime& now)
{
    // An empty Attach tests false, which skips the attachments.
    return commit(now, Attach());
}

bool ManifestFolder::commit(const QDateTime& now, const Attach& attach)
{
    // Cleared first, so that errors and attached names describe this call alone. The name in
    // written stays that of the last generation that succeeded.
    lastError = 0;
    lastAttachError = 0;
    attachedNames.clear();
    lastFile.clear();
    if (!usable()) {
        lastError = EINVAL;
        return false;
    }
    // Returns before mkdirat, so an empty batch does not create a history folder.
    if (entries.isEmpty()) {
        return true;
    }
    const QString folderName = QLatin1String(ManifestHistory::FolderName);
    const BeneathFile top = BeneathFile::top(folder);
    // EEXIST passes here whatever stands at the name; the read and the open below judge what it
    // is. The errno taken next is still that of mkdirat.
    if (!top.opened() ||
        (::mkdirat(top.fd(), ManifestHistory::FolderName, FolderMode) != 0 && errno != EEXIST)) {
        lastError = top.opened() ? errno : top.error();
        lastFile = folderName;
        return false;
    }
    // Read again: the chain as it is now, not as the batch began; a link or
    // anything else in the history's place is refused there.
    const ManifestHistory current = ManifestHistory::read(top);
    // Keeping the unreadable history in past makes usable() false, so further record() and
    // commit() calls refuse as well.
    if (current.state() == ManifestHistory::State::Unreadable) {
        past = current;
        lastError = errorOf(current);
        lastFile = current.problemFile();
        return false;
    }
    // Written beneath the folder as read, never through a link.
    const BeneathFile place = BeneathFile::folder(top, folderName);
    if (!place.opened()) {
        // A link found by BeneathFile's first look carries no errno (error() is 0), so ELOOP is
        // supplied here.
        lastError = place.state() == BeneathFile::Status::Link        ? ELOOP
                    : place.state() == BeneathFile::Status::WrongKind ? ENOTDIR
                                                                      : place.error();
        lastFile = folderName;
        return false;
    }
    // What a writer killed on the way left (of a generation, its chain or
    // its reports): never to be read, so it goes.
    static const QRegularExpression generationFile(QStringLiteral("^\\d+_.*\\.(mhl|html|csv)$"));
    SafeFile::removeLeftovers(place.fd(), [](const QString& target) {
        return target == QLatin1String(ManifestHistory::ChainName) ||
               generationFile.match(target).hasMatch();
    });
    // A first generation that fails leaves no history folder: an empty one
    // is a history other tools refuse.
    const bool first = current.state() == ManifestHistory::State::None;
    const auto failed = [&](int error, const QString& file) {
        lastError = error;
        lastFile = file;
        // The attachments must go before the folder, because AT_REMOVEDIR removes only an empty
        // one. Each name is stored with the history folder and "/" in front, which mid() cuts off
        // again.
        for (const QString& attachedName : attachedNames) {
            const QString inPlace = attachedName.mid(folderName.size() + 1);
            ::unlinkat(place.fd(), QFile::encodeName(inPlace).constData(), 0);
        }
        attachedNames.clear();
        if (first) {
            ::unlinkat(top.fd(), ManifestHistory::FolderName, AT_REMOVEDIR);
        }
        return false;
    };
    // Taken from the history just read, not from past, which may lack generations added since the
    // batch began.
    const int number = current.nextNumber();
    const QString name = generationName(number, folder, now);
    ManifestXml::Creator creator;
    creator.created = now;
    creator.hostname = QSysInfo::machineHostName();
    creator.toolVersion = QLatin1String(KELPY_VERSION);
    creator.author = author;
    creator.comment = comment;
    const QString relative = folderName + QLatin1Char('/');
    // Attachments and numbers go into a copy, so that a failed commit leaves the batch's entries
    // as they were recorded.
    QVector<ManifestRecord> numbered = entries;
    if (attach) {
        static const QString extension = QStringLiteral(".mhl");
        // The callback gets the generation's name without ".mhl", so its files can share that
        // base.
        for (const Attachment& file : attach(name.left(name.size() - extension.size()))) {
            const QString path = relative + file.name;
            // Only a plain name is accepted, and neither the chain's name nor one ending in
            // ".mhl", which belong to the history itself. A refusal skips this file alone;
            // lastAttachError keeps the latest one.
            if (file.name.isEmpty() || file.name.contains(QLatin1Char('/')) ||
                !ManifestHistory::insideFolder(path) || !ManifestXml::representable(path) ||
                file.name == QLatin1String(ManifestHistory::ChainName) ||
                file.name.endsWith(extension)) {
                lastAttachError = EINVAL;
                continue;
            }
            const int error =
                SafeFile::write(place.fd(), file.name, file.bytes, SafeFile::Mode::NoReplace);
            if (error != 0) {
                lastAttachError = error;
                continue;
            }
            ManifestRecord entry;
            entry.path = path;
            entry.size = file.bytes.size();
            entry.lastModified = modifiedAt(place.fd(), file.name);
            // Hashed from the bytes in memory, not read back from the disk.
            entry.xxh64 = QString::fromStdString(
                Xxh64::hex(Xxh64::of(file.bytes.constData(), std::size_t(file.bytes.size()))));
            entry.action = Action::Original;
            entry.hashDate = now;
            numbered << entry;
            // Added only after a successful NoReplace write, so that the clean-up in failed()
            // removes files this commit made and no file that stood there before.
            attachedNames << path;
        }
    }
    for (ManifestRecord& entry : numbered) {
        entry.generation = number;
    }
    // Kept in memory because the C4 ID in the chain must be that of exactly the bytes written.
    const QByteArray bytes = ManifestXml::generation(
        creator, numbered, ManifestIgnore::carried(current.ignorePatterns()));
    // NoReplace: an existing generation of the same name makes the commit fail instead of being
    // overwritten.
    int error = SafeFile::write(place.fd(), name, bytes, SafeFile::Mode::NoReplace);
    if (error != 0) {
        return failed(error, relative + name);
    }
    // Built from the same history that gave the number, so that the new line follows the lines
    // read above.
    const QByteArray chain = ManifestXml::chain(current, number, name, C4Id::of(bytes));
    error = SafeFile::write(place.fd(), QLatin1String(ManifestHistory::ChainName), chain,
                            SafeFile::Mode::Replace);
    if (error != 0) {
        // A generation the chain does not name would only puzzle the next reader.
        ::unlinkat(place.fd(), QFile::encodeName(name).constData(), 0);
        // Called after the generation is unlinked; on a first generation the folder could not be
        // removed while that file was in it.
        return failed(error, relative + QLatin1String(ManifestHistory::ChainName));
    }
    written = name;
    entries.clear();
    // Read again so that history() and recordOf() find the new generation now that entries is
    // empty.
    past = ManifestHistory::read(top);
    return true;
}
