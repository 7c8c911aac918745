/*
 * Reads a folder's chain file and the generation files it names into one list of entries, giving
 * up on the first thing wrong. read() lists the ascmhl folder for the highest number in use, then
 * readChain() fills the chain, and readGeneration() is run over it in order, so a path's later
 * entries come after its earlier ones. readFile() opens these files and turns each way of failing
 * into a Problem. Failures meet in fail(), and the state becomes Readable only after the last
 * generation has passed.
 */
#include "ManifestHistory.h"

#include "BeneathFile.h"
#include "C4Id.h"
#include "ManifestHash.h"
#include "ManifestTime.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char ManifestHistory::FolderName[] = "ascmhl";
const char ManifestHistory::ChainName[] = "ascmhl_chain.xml";
const char ManifestHistory::Namespace[] = "urn:ASC:MHL:v2.0";
const char ManifestHistory::ChainNamespace[] = "urn:ASC:MHL:DIRECTORY:v2.0";

namespace {
const char Version[] = "2.0";
constexpr int ReadBlock = 1 << 16;
// Far past any real history; keeps the next number in range.
constexpr int MaxGeneration = 999999;

// 0, or the errno of what failed; EFBIG past limit bytes (a file that grew
// since its size was looked at).
int readWhole(int fd, qint64 limit, QByteArray& bytes)
{
    bytes.clear();
    char block[ReadBlock];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return 0;
        }
        // Checked before appending, so bytes stays within the limit even when the file keeps
        // growing. With a limit of 8 MiB, 8388608 bytes pass and one more gives EFBIG.
        if (bytes.size() + n > limit) {
            return EFBIG;
        }
        bytes.append(block, int(n));
    }
}

// Compares the namespace and the local name, so a file may use whatever prefix it likes for its
// elements.
bool is(const QXmlStreamReader& xml, const char* ns, const char* name)
{
    return xml.namespaceUri() == QLatin1String(ns) && xml.name() == QLatin1String(name);
}

// A generation's process: its ignore patterns, in their order. False when
// the XML breaks off.
bool readProcess(QXmlStreamReader& xml, QStringList& patterns)
{
    while (xml.readNextStartElement()) {
        if (!is(xml, ManifestHistory::Namespace, "ignore")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (is(xml, ManifestHistory::Namespace, "pattern")) {
                const QString pattern = xml.readElementText();
                if (!pattern.trimmed().isEmpty() && !patterns.contains(pattern)) {
                    patterns << pattern;
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // readNextStartElement() returns false both at an end tag and on an error, so only hasError()
    // tells a finished element from XML that broke off.
    return !xml.hasError();
}
} // namespace

// Looks at whole names between slashes: "a/../b" is refused, while "a..b/c" passes. A null
// character is refused too, since it would end the path early in a system call.
bool ManifestHistory::insideFolder(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar())) {
        return false;
    }
    const QStringList names = path.split(QLatin1Char('/'));
    return std::none_of(names.begin(), names.end(),
                        [](const QString& name) { return name == QLatin1String(".."); });
}

// The entries and the indices into them are dropped together, and so is the chain with its insert
// position, so they cannot disagree. highestNumber and prefix stay as they are.
void ManifestHistory::fail(Problem problem, const QString& file, int error, int line,
                           const QString& path)
{
    currentState = State::Unreadable;
    currentProblem = problem;
    badFile = file;
    badError = error;
    badLine = line;
    badPath = path;
    chain.clear();
    entries.clear();
    lastEntry.clear();
    earlier.clear();
    chainFile.clear();
    insertAt = -1;
    latestPatterns.clear();
}

ManifestHistory ManifestHistory::read(const QString& folder)
{
    const BeneathFile top = BeneathFile::top(folder);
    if (top.state() == BeneathFile::Status::Missing) {
        return ManifestHistory();
    }
    if (!top.opened()) {
        // The folder itself: no file below it to name.
        ManifestHistory history;
        history.fail(Problem::CannotRead, QString(), top.error());
        return history;
    }
    return read(top);
}

ManifestHistory ManifestHistory::read(const BeneathFile& folder)
{
    ManifestHistory history;
    const QString folderName = QLatin1String(FolderName);
    const BeneathFile place = BeneathFile::folder(folder, folderName);
    switch (place.state()) {
    case BeneathFile::Status::Opened:
        break;
    case BeneathFile::Status::Missing:
        return history;
    case BeneathFile::Status::Link:
        history.fail(Problem::Link, folderName);
        return history;
    case BeneathFile::Status::WrongKind:
        history.fail(Problem::NotFolder, folderName);
        return history;
    case BeneathFile::Status::Failed:
        history.fail(Problem::CannotRead, folderName, place.error());
        return history;
    }
    // Numbered files the chain may not name (a write cut short) still keep
    // their numbers.
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)_.*\\.mhl$"));
    bool generationFiles = false;
    // fdopendir() takes over the descriptor it is given and closedir() closes it, so it gets a
    // copy and place keeps its own.
    const int listed = ::dup(place.fd());
    DIR* const dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
        // Saved first, since close() may change errno.
        const int error = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        history.fail(Problem::CannotRead, folderName, error);
        return history;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(QLatin1String(".mhl"))) {
            continue;
        }
        struct stat st;
        // A folder with such a name is no generation file. A link is not followed, so it counts,
        // and so does a name whose fstatat() fails.
        if (::fstatat(place.fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            continue;
        }
        generationFiles = true;
        const QRegularExpressionMatch match = numbered.match(name);
        if (match.hasMatch()) {
            // With 0003_a.mhl in the folder and a chain ending at 2, highestNumber becomes 3 and
            // nextNumber() gives 4. Digits too long for an int give 0 from toInt() and change
            // nothing.
            const int number = match.captured(1).toInt();
            if (number <= MaxGeneration) {
                history.highestNumber = std::max(history.highestNumber, number);
            }
        }
    }
    ::closedir(dir);
    struct stat st;
    // Only an absent chain is settled here: state None when no .mhl file lies beside it, else
    // Missing, since those files have no chain to be checked against. A link or another error goes
    // on to readChain(), which reports it.
    if (::fstatat(place.fd(), ChainName, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        if (generationFiles) {
            history.fail(Problem::Missing,
                         folderName + QLatin1Char('/') + QLatin1String(ChainName));
        }
        return history;
    }
    if (!history.readChain(place)) {
        return history;
    }
    // fail() empties the chain this loop runs over, so a false result must leave at once, and
    // readGeneration() must not use its generation after failing.
    for (const Generation& generation : history.chain) {
        if (!history.readGeneration(place, generation)) {
            return history;
        }
    }
    history.currentState = State::Readable;
    return history;
}

bool ManifestHistory::readFile(const BeneathFile& place, const QString& relative, QByteArray& bytes)
{
    const QString folderName = QLatin1String(FolderName) + QLatin1Char('/');
    const BeneathFile file = BeneathFile::file(place, relative);
    const QString where = folderName + file.where();
    switch (file.state()) {
    case BeneathFile::Status::Opened:
        break;
    case BeneathFile::Status::Missing:
        fail(Problem::Missing, folderName + relative);
        return false;
    case BeneathFile::Status::Link:
        fail(Problem::Link, where);
        return false;
    case BeneathFile::Status::WrongKind:
        // The wrong kind at the end of the path stands where a file is needed; earlier in the
        // path, where a folder is.
        fail(file.atLast() ? Problem::NotRegular : Problem::NotFolder, where);
        return false;
    case BeneathFile::Status::Failed:
        fail(Problem::CannotRead, where, file.error());
        return false;
    }
    // Looked at before a byte is read: a huge file costs nothing.
    if (file.size() > MaxFileSize) {
        fail(Problem::TooLarge, where);
        return false;
    }
    const int error = readWhole(file.fd(), MaxFileSize, bytes);
    if (error == EFBIG) {
        fail(Problem::TooLarge, where);
        return false;
    }
    if (error != 0) {
        fail(Problem::CannotRead, where, error);
        return false;
    }
    return true;
}

bool ManifestHistory::readChain(const BeneathFile& place)
{
    const QString relative =
        QLatin1String(FolderName) + QLatin1Char('/') + QLatin1String(ChainName);
    QByteArray bytes;
    if (!readFile(place, QLatin1String(ChainName), bytes)) {
        return false;
    }
    // Read as text, so that a new entry can go in without touching the rest.
    chainFile = QString::fromUtf8(bytes);
    if (chainFile.toUtf8() != bytes) {
        fail(Problem::NotValid, relative, 0, 1);
        return false;
    }
    // Reading from the QString and not from the bytes makes characterOffset() an index into
    // chainFile, which insertAt needs.
    QXmlStreamReader xml(chainFile);
    const auto invalid = [&]() {
        fail(Problem::NotValid, relative, 0, int(qMax<qint64>(1, xml.lineNumber())));
        return false;
    };
    if (!xml.readNextStartElement() || !is(xml, ChainNamespace, "ascmhldirectory")) {
        return invalid();
    }
    prefix = xml.prefix().toString();
    while (xml.readNextStartElement()) {
        if (!is(xml, ChainNamespace, "hashlist")) {
            xml.skipCurrentElement();
            continue;
        }
        Generation generation;
        bool ok = false;
        generation.number = xml.attributes().value(QLatin1String("sequencenr")).toInt(&ok);
        // Numbers start above 0 and must rise, though gaps are fine: 1, 2, 5 passes, while 1, 2, 2
        // or a first 0 is refused. An absent or unreadable number leaves ok false.
        if (!ok || generation.number > MaxGeneration ||
            generation.number <= (chain.isEmpty() ? 0 : chain.last().number)) {
            return invalid();
        }
        while (xml.readNextStartElement()) {
            if (is(xml, ChainNamespace, "path")) {
                generation.fileName = xml.readElementText().trimmed();
            } else if (is(xml, ChainNamespace, "c4")) {
                generation.c4 = xml.readElementText().trimmed();
            } else {
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError() || generation.fileName.isEmpty() || generation.c4.isEmpty()) {
            return invalid();
        }
        // Checked here because readGeneration() will open this name.
        if (!insideFolder(generation.fileName)) {
            fail(Problem::OutsidePath, relative, 0, 0, generation.fileName);
            return false;
        }
        highestNumber = std::max(highestNumber, generation.number);
        chain << generation;
    }
    if (xml.hasError() || chain.isEmpty()) {
        return invalid();
    }
    // At the root's end tag: the new entries go just before it.
    insertAt = chainFile.lastIndexOf(QLatin1String("</"), int(xml.characterOffset()) - 1);
    // Reads on past the root, so that broken text after it makes the file NotValid too.
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError() || insertAt < 0) {
        return invalid();
    }
    return true;
}

bool ManifestHistory::readGeneration(const BeneathFile& place, const Generation& generation)
{
    const QString relative = QLatin1String(FolderName) + QLatin1Char('/') + generation.fileName;
    QByteArray bytes;
    if (!readFile(place, generation.fileName, bytes)) {
        return false;
    }
    // Compared over the raw bytes before any XML is parsed, so a changed file is reported as
    // C4Differs even when the change also broke its XML.
    if (C4Id::of(bytes) != generation.c4) {
        fail(Problem::C4Differs, relative);
        return false;
    }
    QXmlStreamReader xml(bytes);
    const auto invalid = [&]() {
        fail(Problem::NotValid, relative, 0, int(qMax<qint64>(1, xml.lineNumber())));
        return false;
    };
    QStringList patterns;
    if (!xml.readNextStartElement() || !is(xml, Namespace, "hashlist") ||
        xml.attributes().value(QLatin1String("version")) != QLatin1String(Version)) {
        return invalid();
    }
    while (xml.readNextStartElement()) {
        if (is(xml, Namespace, "processinfo")) {
            if (!readProcess(xml, patterns)) {
                return invalid();
            }
            continue;
        }
        if (!is(xml, Namespace, "hashes")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (!is(xml, Namespace, "hash")) {
                xml.skipCurrentElement();
                continue;
            }
            ManifestRecord record;
            record.generation = generation.number;
            bool named = false;
            ManifestHash::Format format = ManifestHash::Format::Xxh64;
            while (xml.readNextStartElement()) {
                // Attributes belong to the start tag the reader stands on, so they are used before
                // readElementText() moves it to the end tag.
                const QXmlStreamAttributes attributes = xml.attributes();
                if (is(xml, Namespace, "path")) {
                    if (attributes.hasAttribute(QLatin1String("size"))) {
                        bool ok = false;
                        // The size may be left out, but one that is given must be a whole number
                        // from 0 up: "-1" or "12k" fails the history.
                        record.size = attributes.value(QLatin1String("size")).toLongLong(&ok);
                        if (!ok || record.size < 0) {
                            return invalid();
                        }
                    }
                    const QString modified =
                        attributes.value(QLatin1String("lastmodificationdate")).toString();
                    record.lastModified = ManifestTime::parse(modified);
                    if (!modified.isEmpty() && !record.lastModified.isValid()) {
                        return invalid();
                    }
                    // Not trimmed, unlike the chain's file names: spaces may be part of a file's
                    // name.
                    record.path = xml.readElementText();
                    named = true;
                } else if (xml.namespaceUri() == QLatin1String(Namespace) &&
                           ManifestHash::formatOf(xml.name().toString(), format)) {
                    ManifestRecord::Hash hash;
                    hash.format = format;
                    const QString action = attributes.value(QLatin1String("action")).toString();
                    if (!action.isEmpty() && !ManifestRecord::actionOf(action, hash.action)) {
                        return invalid();
                    }
                    // A hash date that cannot be parsed does not fail the file, unlike the
                    // modification date above.
                    hash.hashDate =
                        ManifestTime::parse(attributes.value(QLatin1String("hashdate")).toString());
                    if (!ManifestHash::normalized(format, xml.readElementText(), hash.value)) {
                        return invalid();
                    }
                    // XXH64 goes into the record's own fields, where a second one in the same
                    // entry replaces the first; hashes in other formats add up in others.
                    if (format == ManifestHash::Format::Xxh64) {
                        record.xxh64 = hash.value;
                        record.action = hash.action;
                        record.hashDate = hash.hashDate;
                    } else {
                        record.others << hash;
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
            // An entry without a path element is refused; one without a hash is kept.
            if (xml.hasError() || !named) {
                return invalid();
            }
            if (!insideFolder(record.path)) {
                fail(Problem::OutsidePath, relative, 0, 0, record.path);
                return false;
            }
            // The order matters: the path's previous index is read before lastEntry is
            // overwritten, and entries.size() is the new record's index only until it is added.
            // For paths a, b, a, earlier becomes -1, -1, 0 and lastEntry gives 2 for a.
            earlier << lastEntry.value(record.path, -1);
            lastEntry.insert(record.path, entries.size());
            entries << record;
        }
    }
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        return invalid();
    }
    // Set only once the whole file has passed. Each generation replaces the list, even with an
    // empty one, so the last generation's patterns remain.
    latestPatterns = patterns;
    return true;
}

// The pointer leads into entries, so it lasts only as long as this history exists unchanged.
const ManifestRecord* ManifestHistory::last(const QString& path) const
{
    const auto found = lastEntry.constFind(path);
    return found == lastEntry.constEnd() ? nullptr : &entries.at(found.value());
}

QStringList ManifestHistory::paths() const
{
    QStringList all = lastEntry.keys();
    std::sort(all.begin(), all.end());
    return all;
}

const ManifestRecord* ManifestHistory::lastCheckable(const QString& path) const
{
    // Steps back through earlier from the path's newest entry. For a path at indices 0 and 2 it
    // tries 2, then 0, then stops at -1; an unknown path starts at -1 and gives nullptr.
    for (int i = lastEntry.value(path, -1); i >= 0; i = earlier.at(i)) {
        if (entries.at(i).checkable()) {
            return &entries.at(i);
        }
    }
    return nullptr;
}

ManifestIgnore ManifestHistory::ignore() const
{
    // Without patterns, as in a new or unreadable history, carried() falls back on the defaults.
    return ManifestIgnore(ManifestIgnore::carried(latestPatterns));
}
