#include "ManifestFolder.h"

#include "BeneathFile.h"
#include "C4Id.h"
#include "ManifestIgnore.h"
#include "ManifestXml.h"
#include "SafeFile.h"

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
#define KELPY_VERSION "unknown"
#endif

namespace {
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
    return EBADMSG;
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
    QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (name.isEmpty()) {
        name = QLatin1String(RootName);
    }
    return QStringLiteral("%1_%2_%3Z.mhl")
        .arg(number, NumberDigits, 10, QLatin1Char('0'))
        .arg(name, moment.toUTC().toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
}

bool ManifestFolder::commit(const QDateTime& now)
{
    lastError = 0;
    lastFile.clear();
    if (!usable()) {
        lastError = EINVAL;
        return false;
    }
    if (entries.isEmpty()) {
        return true;
    }
    const QString folderName = QLatin1String(ManifestHistory::FolderName);
    const BeneathFile top = BeneathFile::top(folder);
    if (!top.opened() ||
        (::mkdirat(top.fd(), ManifestHistory::FolderName, FolderMode) != 0 && errno != EEXIST)) {
        lastError = top.opened() ? errno : top.error();
        lastFile = folderName;
        return false;
    }
    // Read again: the chain as it is now, not as the batch began; a link or
    // anything else in the history's place is refused there.
    const ManifestHistory current = ManifestHistory::read(top);
    if (current.state() == ManifestHistory::State::Unreadable) {
        past = current;
        lastError = errorOf(current);
        lastFile = current.problemFile();
        return false;
    }
    // Written beneath the folder as read, never through a link.
    const BeneathFile place = BeneathFile::folder(top, folderName);
    if (!place.opened()) {
        lastError = place.state() == BeneathFile::Status::Link        ? ELOOP
                    : place.state() == BeneathFile::Status::WrongKind ? ENOTDIR
                                                                      : place.error();
        lastFile = folderName;
        return false;
    }
    // What a writer killed on the way left: never to be read, so it goes.
    static const QRegularExpression generationFile(QStringLiteral("^\\d+_.*\\.mhl$"));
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
        if (first) {
            ::unlinkat(top.fd(), ManifestHistory::FolderName, AT_REMOVEDIR);
        }
        return false;
    };
    const int number = current.nextNumber();
    const QString name = generationName(number, folder, now);
    ManifestXml::Creator creator;
    creator.created = now;
    creator.hostname = QSysInfo::machineHostName();
    creator.toolVersion = QLatin1String(KELPY_VERSION);
    QVector<ManifestRecord> numbered = entries;
    for (ManifestRecord& entry : numbered) {
        entry.generation = number;
    }
    const QByteArray bytes = ManifestXml::generation(
        creator, numbered, ManifestIgnore::carried(current.ignorePatterns()));
    const QString relative = QLatin1String(ManifestHistory::FolderName) + QLatin1Char('/');
    int error = SafeFile::write(place.fd(), name, bytes, SafeFile::Mode::NoReplace);
    if (error != 0) {
        return failed(error, relative + name);
    }
    const QByteArray chain = ManifestXml::chain(current, number, name, C4Id::of(bytes));
    error = SafeFile::write(place.fd(), QLatin1String(ManifestHistory::ChainName), chain,
                            SafeFile::Mode::Replace);
    if (error != 0) {
        // A generation the chain does not name would only puzzle the next reader.
        ::unlinkat(place.fd(), QFile::encodeName(name).constData(), 0);
        return failed(error, relative + QLatin1String(ManifestHistory::ChainName));
    }
    written = name;
    entries.clear();
    past = ManifestHistory::read(top);
    return true;
}
