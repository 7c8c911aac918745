/*
 * Makes and examines ASC MHL histories for tests. record goes through ManifestFolder, while the
 * generation builders assemble manifest text by hand, in the style of other tools, so that reading
 * can be tested on files the program did not write. A history on disk is built in a fixed order:
 * generation files first, then the chain, whose ids are computed from those files. Outside checks
 * run xmllint or a Python reference; the functions that give a reason for not running them return
 * an empty string when they can be used, and should be asked first.
 */
#include "ManifestFixture.h"

#include "C4Id.h"
#include "ManifestFolder.h"
#include "Xxh64.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Time limits for one run of an outside tool, in milliseconds. Running past them is reported by
// schemaComplaint as a text and by reference as -1.
constexpr int XmllintMs = 30000;
constexpr int ReferenceMs = 60000;
// The reference starts Debian's interpreter, where its packages are.
const char ReferencePython[] = "/usr/bin/python3";
} // namespace

namespace ManifestFixture {

// Without names it takes the regular files directly in the folder, hidden ones included, but
// neither links nor anything in subfolders, so an existing ascmhl folder is not recorded. The
// first file that cannot be read or recorded ends the work with false before commit is reached.
bool record(const QString& folder, const QStringList& names)
{
    const QDir dir(folder);
    const QStringList files =
        names.isEmpty() ? dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)
                        : names;
    ManifestFolder manifest = ManifestFolder::open(folder);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray bytes = file.readAll();
        const QFileInfo info(file);
        const QString hash = QString::fromStdString(
            Xxh64::hex(Xxh64::of(bytes.constData(), std::size_t(bytes.size()))));
        if (!manifest.record(name, bytes.size(), info.lastModified(), hash,
                             ManifestRecord::Action::Original, QDateTime::currentDateTime())) {
            return false;
        }
    }
    return manifest.commit();
}

// Gives an empty array both for an empty file and for one that cannot be opened.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes)
{
    // Lets callers write into ascmhl/ without making it first, as history and largeHistory do. A
    // failure here shows when the file cannot be opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Keys are paths relative to the folder, so snapshots taken before and after a step, or of two
// folders, compare directly. Files in subfolders and hidden files are included; an empty folder
// leaves no trace.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), read(path));
    }
    return files;
}

// Each entry is "path|size" or "path|size|xxh64", and the size is required. Besides the hashes the
// text holds an author, an ignore pattern, a directory hash and a metadata note, so a reader is
// tested on these as well.
QByteArray otherGeneration(const QStringList& entries)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:v2.0\">\n"
                      "<creatorinfo><creationdate>2025-01-02T03:04:05Z</creationdate>"
                      "<hostname>cart-7</hostname><tool version=\"0.9\">OtherTool</tool>"
                      "<author email=\"dit@example.org\" role=\"DIT\">A. Person</author>"
                      "</creatorinfo>\n"
                      "<processinfo><process>in-place</process>"
                      "<ignore><pattern>.DS_Store</pattern></ignore></processinfo>\n"
                      "<hashes>\n";
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        // Escaping keeps the XML well formed when a name contains characters such as & or <.
        text += "<hash><path size=\"" + parts.at(1).toUtf8() +
                "\" lastmodificationdate=\"2025-01-02T01:00:00+01:00\">" +
                parts.at(0).toHtmlEscaped().toUtf8() + "</path>";
        // The same value for every entry, whatever the file holds, so it says nothing about real
        // content.
        text += "<md5 action=\"original\">00112233445566778899aabbccddeeff</md5>";
        if (parts.size() > 2) {
            text += "<xxh64 action=\"original\" hashdate=\"2025-01-02T03:04:05Z\">" +
                    parts.at(2).toUtf8() + "</xxh64>";
        }
        text += "</hash>\n";
    }
    text += "<directoryhash><path>clips</path><content><xxh64>0123456789abcdef</xxh64></content>"
            "<structure><xxh64>fedcba9876543210</xxh64></structure></directoryhash>\n"
            "</hashes>\n"
            "<metadata><note>kept</note></metadata>\n"
            "</hashlist>\n";
    return text;
}

// Writes the given number of generations, each at least bytesEach bytes long, and then the chain
// naming them. It returns false as soon as one comes out too short or cannot be written.
bool largeHistory(const QString& folder, int generations, qint64 bytesEach)
{
    // Every entry as long as the first: fixed-width names, sizes and hashes.
    const auto entry = [](int number, qint64 i) {
        // For generation 1 and index 0 this gives "clips/G1_0000000.MOV|100000|0000000000000001".
        // Adding the generation number makes the hash of one index differ between generations.
        return QStringLiteral("clips/G%1_%2.MOV|%3|%4")
            .arg(number)
            .arg(i, 7, 10, QLatin1Char('0'))
            .arg(100000 + i)
            .arg(quint64(i) * 2654435761u + quint64(number), 16, 16, QLatin1Char('0'));
    };
    // The length with no entries is the fixed part; what one entry adds to it is the cost of each
    // further entry.
    const qint64 frame = otherGeneration({}).size();
    const qint64 each = otherGeneration({entry(1, 0)}).size() - frame;
    // Division rounded up: with a frame of 1000, 250 per entry and 1600 wanted, (600 + 249) / 250
    // gives 3 entries and 1750 bytes. When the frame alone is long enough, one entry is still
    // written.
    const qint64 entries = qMax<qint64>(1, (bytesEach - frame + each - 1) / each);
    QList<QPair<int, QString>> chained;
    for (int number = 1; number <= generations; ++number) {
        QStringList lines;
        for (qint64 i = 0; i < entries; ++i) {
            lines << entry(number, i);
        }
        // Generation 1 is named "0001_other_2025-01-02_030401Z.mhl". The remainder by 60 keeps the
        // seconds valid, and the leading number keeps names apart when they repeat.
        const QString name = QStringLiteral("%1_other_2025-01-02_0304%2Z.mhl")
                                 .arg(number, 4, 10, QLatin1Char('0'))
                                 .arg(number % 60, 2, 10, QLatin1Char('0'));
        const QByteArray text = otherGeneration(lines);
        if (text.size() < bytesEach || !write(folder + "/ascmhl/" + name, text)) {
            return false;
        }
        chained << qMakePair(number, name);
    }
    return write(folder + "/ascmhl/ascmhl_chain.xml", chain(chained, folder));
}

// Returns the chain's text without writing it. An empty prefix declares the default namespace; a
// prefix "m" writes the elements as "m:hashlist" and declares xmlns:m, which means the same to an
// XML parser.
QByteArray chain(const QList<QPair<int, QString>>& generations, const QString& folder,
                 const QString& prefix)
{
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix.toUtf8() + ':';
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "ascmhldirectory " +
                      (prefix.isEmpty() ? QByteArray("xmlns") : "xmlns:" + prefix.toUtf8()) +
                      "=\"urn:ASC:MHL:DIRECTORY:v2.0\">\n";
    for (const auto& generation : generations) {
        // The id comes from the file as it is on disk now, so the generation must be written
        // before this runs, and changing it later makes the id no longer match.
        const QString id = C4Id::of(read(folder + "/ascmhl/" + generation.second));
        text += "  <" + p + "hashlist sequencenr=\"" + QByteArray::number(generation.first) +
                "\">\n    <" + p + "path>" + generation.second.toUtf8() + "</" + p +
                "path>\n    <" + p + "c4>" + id.toUtf8() + "</" + p + "c4>\n  </" + p +
                "hashlist>\n";
    }
    text += "</" + p + "ascmhldirectory>\n";
    return text;
}

// An entry is "path|size" followed by any number of "format=value" or "format=value:action"
// fields. "a.mov|5|md5=aa:verified|xxh64=bb" gives an md5 with the action verified and an xxh64
// with the action original. With no fields after the size, the hash element holds only its path.
QByteArray foreignGeneration(const QStringList& entries, const QStringList& patterns)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<hashlist version=\"2.0\" xmlns=\"urn:ASC:MHL:v2.0\">\n"
                      "  <creatorinfo><creationdate>2025-03-04T05:06:07Z</creationdate>"
                      "<hostname>cart-9</hostname><tool version=\"2.1\">AnotherTool</tool>"
                      "</creatorinfo>\n"
                      "  <processinfo><process>in-place</process>";
    // Without patterns the ignore element is left out altogether rather than written empty.
    if (!patterns.isEmpty()) {
        text += "<ignore>";
        for (const QString& pattern : patterns) {
            text += "<pattern>" + pattern.toHtmlEscaped().toUtf8() + "</pattern>";
        }
        text += "</ignore>";
    }
    text += "</processinfo>\n  <hashes>\n";
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        text += "    <hash><path size=\"" + parts.at(1).toUtf8() +
                "\" lastmodificationdate=\"2025-03-04T05:00:00Z\">" +
                parts.at(0).toHtmlEscaped().toUtf8() + "</path>";
        for (int i = 2; i < parts.size(); ++i) {
            const QString format = parts.at(i).section(QLatin1Char('='), 0, 0);
            const QString rest = parts.at(i).section(QLatin1Char('='), 1);
            const QString value = rest.section(QLatin1Char(':'), 0, 0);
            QString action = rest.section(QLatin1Char(':'), 1);
            if (action.isEmpty()) {
                action = QStringLiteral("original");
            }
            text += "<" + format.toUtf8() + " action=\"" + action.toUtf8() +
                    "\" hashdate=\"2025-03-04T05:06:07Z\">" + value.toUtf8() + "</" +
                    format.toUtf8() + ">";
        }
        text += "</hash>\n";
    }
    text += "  </hashes>\n</hashlist>\n";
    return text;
}

// Writes each given text unaltered, so a test can also pass contents that are not valid, then a
// chain that matches them.
bool history(const QString& folder, const QList<QByteArray>& generations)
{
    QList<QPair<int, QString>> named;
    for (int i = 0; i < generations.size(); ++i) {
        // The list index counts from 0 and the generation from 1: the first file is
        // "0001_Other_2025-03-04_050600Z.mhl".
        const QString name = QStringLiteral("%1_Other_2025-03-04_0506%2Z.mhl")
                                 .arg(i + 1, 4, 10, QLatin1Char('0'))
                                 .arg(i, 2, 10, QLatin1Char('0'));
        if (!write(folder + "/ascmhl/" + name, generations.at(i))) {
            return false;
        }
        named << qMakePair(i + 1, name);
    }
    return write(folder + "/ascmhl/ascmhl_chain.xml", chain(named, folder));
}

QString whyNoReference()
{
    if (schemaFolder().isEmpty()) {
        return QStringLiteral("the reference implementation is not beside the project "
                              "(../shared/ascmhl)");
    }
    QProcess python;
    // One import line tries all the packages at once: a single missing one gives a non-zero exit
    // code. It starts the same interpreter as reference, so the answer holds for that call.
    python.start(QLatin1String(ReferencePython),
                 {"-c", "import click, lxml, xxhash, pathspec, dateutil, packaging"});
    if (!python.waitForFinished(ReferenceMs) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        return QStringLiteral("Debian's python3 lacks the reference's packages (python3-click "
                              "python3-lxml python3-xxhash python3-pathspec python3-dateutil "
                              "python3-packaging)");
    }
    return QString();
}

// Returns the tool's exit code, or -1 when it did not start, crashed or ran out of time. output
// may be null; otherwise it receives standard output and standard error together, even on failure.
int reference(const QStringList& arguments, QString* output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QLatin1String(ReferencePython),
               QStringList{schemaFolder() + QStringLiteral("/ascmhl.py")} + arguments);
    const bool finished = tool.waitForFinished(ReferenceMs);
    if (output != nullptr) {
        *output = QString::fromUtf8(tool.readAll());
    }
    if (!finished || tool.exitStatus() != QProcess::NormalExit) {
        // Ends a run that is past its time limit and waits for it, because a QProcess must not be
        // destroyed while its process is still running.
        tool.kill();
        tool.waitForFinished();
        return -1;
    }
    return tool.exitCode();
}

QString schemaFolder()
{
    // The folder is found from the environment variable at each call. ASCMHL.xsd alone decides
    // whether it counts as present, and an empty result tells the callers it does not.
    const QString folder = qEnvironmentVariable("KELPY_SOURCE_DIR") + "/../shared/ascmhl";
    return QFile::exists(folder + "/ASCMHL.xsd") ? QDir::cleanPath(folder) : QString();
}

QString whyNoSchemaCheck()
{
    if (schemaFolder().isEmpty()) {
        return QStringLiteral("the published schema is not beside the project (../shared/ascmhl)");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        return QStringLiteral("xmllint (libxml2-utils) is not installed");
    }
    return QString();
}

// An empty result means the file is valid. chain picks the schema for the chain file, which has a
// different root element and namespace from a generation.
QString schemaComplaint(const QString& file, bool chain)
{
    const QString schema =
        schemaFolder() +
        (chain ? QStringLiteral("/ASCMHLDirectory__combined.xsd") : QStringLiteral("/ASCMHL.xsd"));
    QProcess xmllint;
    // "--nonet" keeps xmllint from fetching anything over the network, and "--noout" stops it from
    // printing the document itself.
    xmllint.start(QStringLiteral("xmllint"), {"--noout", "--nonet", "--schema", schema, file});
    // This wait also fails when xmllint could not be started, so both cases give the same text.
    if (!xmllint.waitForFinished(XmllintMs)) {
        return QStringLiteral("xmllint did not finish");
    }
    if (xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0) {
        return QString();
    }
    return QString::fromUtf8(xmllint.readAllStandardError());
}

} // namespace ManifestFixture
