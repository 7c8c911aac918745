/*
 * Reads the settings from an INI file, keeps the ones in force and writes changes back. Values, a
 * table of texts by key, stands between file and fields: readFrom() fills it, parse() has a Reader
 * check each text and set a field of a fresh Settings, and values() makes the texts again. A
 * refused text is recorded with its reason, and a single value then keeps its default. current()
 * reads the file once and hands out copies, and apply() replaces the kept settings in memory.
 * write() saves on the caller's thread, writeLater() on one background thread, in order.
 */
#include "Settings.h"

#include "FolderTemplate.h"
#include "ShellWords.h"

#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const char* const NotAnAddress = "not a dotted IPv4 address";
const char* const NotAPort = "not a port in 1..65535";
const char* const NotAFolder = "not an absolute folder";
const char* const NotAWait = "not a whole number of minutes in 1..480";
const char* const NotALanguage = "not en or zh";
const char* const NotACommand = "not a program and its arguments as a shell splits them";
const char* const NotALimit = "not a whole number of minutes in 1..480";
const char* const NotASwitch = "not true or false";

// Only dotted IPv4 text is accepted: the link and download code hand the
// text straight to inet_addr().
bool isDottedIPv4(const QString& text)
{
    // split() keeps empty parts: "1..2.3" gives four and fails on the empty one, while "10.0.1"
    // gives three and fails here.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3) {
            return false;
        }
        // The digits are checked one by one because toInt() would also take a sign, as in "+1".
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return false;
            }
        }
        // At most three digits are left, so toInt() cannot overflow; "256" is refused here.
        if (part.toInt() > 255) {
            return false;
        }
    }
    return true;
}

// Reads the keys' texts and notes what the rules refuse.
class Reader
{
public:
    // The reader keeps the reference and the pointer, so what they refer to must outlive it. With
    // refused null nothing is noted, and the fields come out the same.
    Reader(const Settings::Values& values, QVector<Settings::Refusal>* refused)
        : values(values), refused(refused)
    {
    }

    // As in number(), command(), onOff() and language(), value is left alone when the key is
    // absent or its text refused, so the caller's default stands.
    void address(const char* key, QString& value)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        const QString text = values.value(QLatin1String(key)).trimmed();
        if (isDottedIPv4(text)) {
            value = text;
        } else {
            refuse(key, NotAnAddress);
        }
    }

    void number(const char* key, int min, int max, const char* why, int& value)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        // toInt() sets ok to false for a number too large for an int as well, so an overflow is
        // refused like any other bad text. Both min and max are allowed.
        bool ok = false;
        const int number = values.value(QLatin1String(key)).trimmed().toInt(&ok);
        if (ok && number >= min && number <= max) {
            value = number;
        } else {
            refuse(key, why);
        }
    }

    // An absolute folder, or one under the home folder written "~/...";
    // anything else is ignored, so a download never lands relative to
    // wherever the program was started.
    void folder(const char* key, QString& value, QString& given, bool& wasRefused)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        const QString written = values.value(QLatin1String(key));
        QString text = written.trimmed();
        if (text.startsWith(QLatin1String("~/"))) {
            // mid(1) drops only the "~", so "~/data" becomes the home path followed by "/data". A
            // "~" alone or "~name" is not expanded and is refused as not absolute.
            text = QDir::homePath() + text.mid(1);
        }
        if (!text.isEmpty() && QDir::isAbsolutePath(text)) {
            value = QDir::cleanPath(text);
        } else {
            refuse(key, NotAFolder);
            given = written;
            wasRefused = true;
        }
    }

    // A list of folders by the rule of folder(), each entry on its own: a
    // refused one is left out and said, the others are kept.
    void folders(const char* key, QStringList& value, QStringList& given, bool& wasRefused)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        // A key that is present replaces the whole list, so an empty text means no folders and not
        // the default ones.
        value.clear();
        for (const QString& written : Settings::listOf(values.value(QLatin1String(key)))) {
            QString text = written.trimmed();
            if (text.isEmpty()) {
                continue;
            }
            if (text.startsWith(QLatin1String("~/"))) {
                text = QDir::homePath() + text.mid(1);
            }
            if (QDir::isAbsolutePath(text)) {
                value << QDir::cleanPath(text);
            } else {
                // The entry is passed along because the shorter refuse() would record the text of
                // the whole list.
                refuse(key, NotAFolder, written);
                given << written.trimmed();
                wasRefused = true;
            }
        }
    }

    // A program and its arguments: refused when it does not split.
    void command(const char* key, QString& value)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        const QString text = values.value(QLatin1String(key)).trimmed();
        if (ShellWords::splits(text)) {
            value = text;
        } else {
            refuse(key, NotACommand);
        }
    }

    // "true" or "false", as the INI format writes a bool; 1 and 0 as well.
    void onOff(const char* key, bool& value)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        const QString text = values.value(QLatin1String(key)).trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1")) {
            value = true;
        } else if (text == QLatin1String("false") || text == QLatin1String("0")) {
            value = false;
        } else {
            refuse(key, NotASwitch);
        }
    }

    // An empty template is valid and is kept as empty text. A refusal is appended here directly,
    // since problemWhy() builds its reason as a QString while refuse() takes a C string.
    void folderTemplate(const char* key, QString& value)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        const FolderTemplate given(values.value(QLatin1String(key)));
        if (given.valid()) {
            value = given.text();
        } else {
            const QString why = given.problemWhy();
            if (refused != nullptr) {
                refused->append({QLatin1String(key), why, values.value(QLatin1String(key))});
            }
        }
    }

    // No text is refused here, and an empty one replaces the default too.
    void text(const char* key, QString& value)
    {
        if (values.contains(QLatin1String(key))) {
            value = values.value(QLatin1String(key)).trimmed();
        }
    }

    // Entries are compared trimmed and with their case: "North", " North" and "north" leave
    // "North" and "north", in the order first met.
    void texts(const char* key, QStringList& value)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        value.clear();
        for (const QString& entry : Settings::listOf(values.value(QLatin1String(key)))) {
            if (!value.contains(entry.trimmed())) {
                value << entry.trimmed();
            }
        }
    }

    // Case counts here, unlike in onOff(), which lowers the text first.
    void language(const char* key, QString& value)
    {
        if (!values.contains(QLatin1String(key))) {
            return;
        }
        const QString text = values.value(QLatin1String(key)).trimmed();
        if (text == QLatin1String(Settings::English) || text == QLatin1String(Settings::Chinese)) {
            value = text;
        } else {
            refuse(key, NotALanguage);
        }
    }

private:
    void refuse(const char* key, const char* why)
    {
        refuse(key, why, values.value(QLatin1String(key)));
    }

    void refuse(const char* key, const char* why, const QString& value)
    {
        if (refused != nullptr) {
            refused->append({QLatin1String(key), QLatin1String(why), value});
        }
    }

    const Settings::Values& values;
    QVector<Settings::Refusal>* refused;
};

// readFrom() asks the file for these keys alone, so a key that parse() reads but this list lacks
// would keep its default whatever the file says.
const char* const AllKeys[] = {
    Settings::CameraAddressKey,
    Settings::CameraPortKey,
    Settings::ControlAddressKey,
    Settings::ControlPortKey,
    Settings::GroundAddressKey,
    Settings::GroundPortKey,
    Settings::FolderKey,
    Settings::BackupKey,
    Settings::WaitMinutesKey,
    Settings::LanguageKey,
    Settings::AfterCommandKey,
    Settings::AfterCommandLimitKey,
    Settings::AutoKey,
    Settings::FolderTemplateKey,
    Settings::JobsKey,
    Settings::JobKey,
    Settings::AuthorKey,
    Settings::ArchiveRemoteKey,
    Settings::ArchiveRcloneConfigKey,
    Settings::ArchiveBwlimitKey,
    Settings::ArchiveCountsForSafeKey,
};

// The keys whose INI value is a list.
bool isList(const QString& key)
{
    // A key read by folders() or texts() belongs here; otherwise its entries are written as one
    // text with line feeds in it.
    return key == QLatin1String(Settings::BackupKey) || key == QLatin1String(Settings::JobsKey);
}

// The INI file's value of a key from its text in Values: a list as the INI
// format writes one (a list of one is written as a plain value, which an
// older version reads as its one folder; none as an empty value).
QVariant iniValue(const QString& key, const QString& text)
{
    if (!isList(key)) {
        return text;
    }
    const QStringList entries = Settings::listOf(text);
    if (entries.size() == 1) {
        return entries.first();
    }
    return entries.isEmpty() ? QVariant(QString()) : QVariant(entries);
}

// The text in Values of a value read from the INI file.
QString textOf(const QVariant& value)
{
    // A list of one was written as a plain string and comes back as one; listOf() makes it a list
    // of one again.
    if (value.userType() == QMetaType::QStringList) {
        return Settings::listText(value.toStringList());
    }
    return value.toString();
}

// The file current() reads instead of the user's, or empty.
QString& chosenFile()
{
    // The path has no lock of its own, so useFile() belongs before other threads use the settings.
    static QString path;
    return path;
}

std::unique_ptr<QSettings> openFile()
{
    if (!chosenFile().isEmpty()) {
        return std::make_unique<QSettings>(chosenFile(), QSettings::IniFormat);
    }
    // The two names decide where the user's file lies; changing either would leave the saved
    // settings behind.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("KELPY"), QStringLiteral("KELPY-DownLoad"));
}

// current() and apply() may be called from any thread.
QMutex& currentLock()
{
    static QMutex lock;
    return lock;
}

// One thread, so that later writes land in the order asked. Its end, at the
// program's, waits for what is queued.
QThreadPool& writer()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

std::unique_ptr<Settings>& inForce()
{
    // Empty until the first current() or apply(), and touched only with currentLock() held.
    static std::unique_ptr<Settings> settings;
    return settings;
}

} // namespace

void Settings::useFile(const QString& path)
{
    // Settings already in force stay, since current() reads only once; to count there, this must
    // come before the first current().
    chosenFile() = path;
}

QString Settings::filePath()
{
    return openFile()->fileName();
}

Settings Settings::read()
{
    // Reads the file afresh and leaves the settings in force alone. The temporary pointer lives to
    // the end of the statement, so the QSettings outlasts readFrom().
    return readFrom(*openFile());
}

Settings Settings::readFile(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    return readFrom(file);
}

Settings Settings::readFrom(const QSettings& file)
{
    Values values;
    for (const char* key : AllKeys) {
        // An absent key is left out and not entered as empty text, which parse() would take as
        // given and either refuse or put in the default's place.
        if (file.contains(QLatin1String(key))) {
            values.insert(QLatin1String(key), textOf(file.value(QLatin1String(key))));
        }
    }
    QVector<Refusal> refused;
    Settings s = parse(values, &refused);
    // The log names the key and the reason only; the refused text itself is kept in refusals.
    for (const Refusal& refusal : refused) {
        qDebug().noquote() << "ignoring setting" << refusal.key << "(" + refusal.why + ")";
    }
    s.refusals = refused;
    return s;
}

QStringList Settings::afterCommandWords() const
{
    QStringList words;
    ShellWords::split(afterCommand, words);
    return words;
}

QString Settings::listText(const QStringList& entries)
{
    // The line feed separates the entries, so an entry must not hold one: listOf() would read it
    // back as two.
    return entries.join(QLatin1Char('\n'));
}

QStringList Settings::listOf(const QString& text)
{
    QStringList entries;
    for (const QString& entry : text.split(QLatin1Char('\n'))) {
        // Blank entries go, so empty text gives an empty list. The others are kept untrimmed, and
        // the Reader trims them.
        if (!entry.trimmed().isEmpty()) {
            entries << entry;
        }
    }
    return entries;
}

Settings Settings::parse(const Values& values, QVector<Refusal>* refused)
{
    Settings s;
    Reader reader(values, refused);
    reader.address(CameraAddressKey, s.cameraAddress);
    reader.number(CameraPortKey, MinPort, MaxPort, NotAPort, s.cameraPort);
    reader.address(ControlAddressKey, s.controlAddress);
    reader.number(ControlPortKey, MinPort, MaxPort, NotAPort, s.controlPort);
    reader.address(GroundAddressKey, s.groundAddress);
    reader.number(GroundPortKey, MinPort, MaxPort, NotAPort, s.groundPort);
    // The default is set before folder() runs, so it stands when the key is absent or refused.
    // Where the system names no desktop, downloadFolder stays as Settings() made it.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty()) {
        s.downloadFolder = desktop + QStringLiteral("/DCIM");
    }
    reader.folder(FolderKey, s.downloadFolder, s.refusedDownloadFolder, s.downloadFolderRefused);
    reader.folders(BackupKey, s.backupFolders, s.refusedBackupFolders, s.backupFolderRefused);
    reader.number(WaitMinutesKey, MinWaitMinutes, MaxWaitMinutes, NotAWait, s.waitMinutes);
    reader.language(LanguageKey, s.language);
    reader.command(AfterCommandKey, s.afterCommand);
    reader.number(AfterCommandLimitKey, MinAfterCommandMinutes, MaxAfterCommandMinutes, NotALimit,
                  s.afterCommandMinutes);
    reader.onOff(AutoKey, s.autoOffload);
    reader.folderTemplate(FolderTemplateKey, s.folderTemplate);
    reader.texts(JobsKey, s.jobs);
    reader.text(JobKey, s.job);
    reader.text(ArchiveRemoteKey, s.archiveRemote);
    reader.text(ArchiveRcloneConfigKey, s.archiveRcloneConfig);
    // text() expands no "~", so it is done here by the rule of folder(). There is no test for an
    // absolute path: other texts are kept as written.
    if (s.archiveRcloneConfig.startsWith(QLatin1String("~/"))) {
        s.archiveRcloneConfig = QDir::homePath() + s.archiveRcloneConfig.mid(1);
    }
    reader.text(ArchiveBwlimitKey, s.archiveBwlimit);
    reader.onOff(ArchiveCountsForSafeKey, s.archiveCountsForSafe);
    if (values.contains(QLatin1String(AuthorKey))) {
        s.author = values.value(QLatin1String(AuthorKey)).trimmed();
    }
    return s;
}

Settings::Values Settings::values() const
{
    // The texts are in the form parse() reads: decimal numbers, the words onOff() knows, lists
    // joined by listText(). They come from the fields alone, so a refused text is not among them.
    Values v;
    v.insert(QLatin1String(CameraAddressKey), cameraAddress);
    v.insert(QLatin1String(CameraPortKey), QString::number(cameraPort));
    v.insert(QLatin1String(ControlAddressKey), controlAddress);
    v.insert(QLatin1String(ControlPortKey), QString::number(controlPort));
    v.insert(QLatin1String(GroundAddressKey), groundAddress);
    v.insert(QLatin1String(GroundPortKey), QString::number(groundPort));
    // folder() refuses an empty text, so an empty folder is left out and the key, when parsed
    // again, counts as absent.
    if (!downloadFolder.isEmpty()) {
        v.insert(QLatin1String(FolderKey), downloadFolder);
    }
    v.insert(QLatin1String(BackupKey), listText(backupFolders));
    v.insert(QLatin1String(WaitMinutesKey), QString::number(waitMinutes));
    v.insert(QLatin1String(LanguageKey), language);
    v.insert(QLatin1String(AfterCommandKey), afterCommand);
    v.insert(QLatin1String(AfterCommandLimitKey), QString::number(afterCommandMinutes));
    v.insert(QLatin1String(AutoKey),
             autoOffload ? QStringLiteral("true") : QStringLiteral("false"));
    v.insert(QLatin1String(FolderTemplateKey), folderTemplate);
    v.insert(QLatin1String(JobsKey), listText(jobs));
    v.insert(QLatin1String(JobKey), job);
    v.insert(QLatin1String(AuthorKey), author);
    v.insert(QLatin1String(ArchiveRemoteKey), archiveRemote);
    v.insert(QLatin1String(ArchiveRcloneConfigKey), archiveRcloneConfig);
    v.insert(QLatin1String(ArchiveBwlimitKey), archiveBwlimit);
    v.insert(QLatin1String(ArchiveCountsForSafeKey),
             archiveCountsForSafe ? QStringLiteral("true") : QStringLiteral("false"));
    return v;
}

// The caller is held until the queued writes and its own are done. False means that QSettings
// reported an error.
bool Settings::write(const Values& values)
{
    // What was asked earlier lands first.
    waitForWrites();
    return writeNow(values);
}

bool Settings::writeNow(const Values& values)
{
    const std::unique_ptr<QSettings> file = openFile();
    // Only the keys in values are set; other keys in the file stay as they are.
    for (auto it = values.begin(); it != values.end(); ++it) {
        file->setValue(it.key(), iniValue(it.key(), it.value()));
    }
    // setValue() changes only what QSettings holds in memory; sync() writes it out, so status() is
    // asked after it.
    file->sync();
    return file->status() == QSettings::NoError;
}

namespace {

// A write for the writer's thread: its own copies of the texts, shared with
// nothing on the window's thread, handed over under a standard mutex (which
// the thread checkers see, unlike the pool's own locking).
struct PendingWrite
{
    QString path;
    std::vector<std::pair<QString, QString>> values;
};

// Never destroyed: the writer's thread may touch them until the process ends.
std::mutex& pendingLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::deque<PendingWrite>& pendingWrites()
{
    static auto* queue = new std::deque<PendingWrite>;
    return *queue;
}

QString ownCopy(const QString& text)
{
    // A plain copy of a QString shares its characters with the original until one changes; this
    // constructor makes new ones.
    return QString(text.constData(), text.size());
}

} // namespace

void Settings::writeLater(const Values& values)
{
    PendingWrite write;
    // The file chosen now, whatever useFile() says by the time it runs.
    write.path = ownCopy(filePath());
    for (auto it = values.begin(); it != values.end(); ++it) {
        write.values.emplace_back(ownCopy(it.key()), ownCopy(it.value()));
    }
    {
        // The write is queued before its task is started, and each task takes one, so front()
        // never meets an empty queue.
        const std::lock_guard<std::mutex> locker(pendingLock());
        pendingWrites().push_back(std::move(write));
    }
    // One write per task, taken in the order they were asked for.
    writer().start([] {
        PendingWrite next;
        {
            // The lock is held just to take the entry and not while the file is written, so a
            // caller of writeLater() is not held up by the disk here.
            const std::lock_guard<std::mutex> locker(pendingLock());
            next = std::move(pendingWrites().front());
            pendingWrites().pop_front();
        }
        // The destructor writes the changes out as the task ends. No result reaches the caller;
        // write() gives one.
        QSettings file(next.path, QSettings::IniFormat);
        for (const auto& value : next.values) {
            file.setValue(value.first, iniValue(value.first, value.second));
        }
    });
}

void Settings::waitForWrites()
{
    // Blocks until queued and running tasks are done, so a task on this pool must not call it: it
    // would wait for itself. The pool takes new tasks afterwards.
    writer().waitForDone();
}

Settings Settings::current()
{
    // The lock covers the first read, so threads arriving together wait for that one read. read()
    // must not come back to current() or apply(), as this mutex is not recursive.
    const QMutexLocker locker(&currentLock());
    if (!inForce()) {
        inForce() = std::make_unique<Settings>(read());
    }
    // The copy is made while the lock is held, and a later apply() does not change it.
    return *inForce();
}

void Settings::apply(const Settings& settings)
{
    // The file is not touched; saving takes write() or writeLater(). When this runs before the
    // first current(), current() finds these settings and does not read the file.
    const QMutexLocker locker(&currentLock());
    inForce() = std::make_unique<Settings>(settings);
}
