#include "OffloadCommand.h"

#include "BatchEngine.h"
#include "BatchWords.h"
#include "CardCensus.h"
#include "CardQuestion.h"
#include "CardWords.h"
#include "DownloadFolder.h"
#include "FolderWords.h"
#include "ManifestCheck.h"
#include "ManifestHistory.h"
#include "ManifestSafety.h"
#include "ManifestVerify.h"
#include "ManifestWords.h"
#include "OffloadWords.h"
#include "Settings.h"
#include "StopSignals.h"
#include "TerminalText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KELPY_VERSION
#define KELPY_VERSION "unknown"
#endif

namespace {
const char ChineseFile[] = ":/translation/kelpy_chinese.qm";
const char EnglishFile[] = ":/translation/kelpy_english.qm";
const char ProgramName[] = "kelpy-offload";
// Between the list table's columns.
const char ColumnGap[] = "  ";
constexpr int MsPerMinute = 60 * 1000;

void writeLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    if (!text.endsWith(QLatin1Char('\n'))) {
        std::fputc('\n', stream);
    }
    std::fflush(stream);
}

// The seconds of a "time" cell ("42s"), or -1.
qint64 durationSeconds(const QString& cell)
{
    QString text = cell;
    if (text.endsWith(QLatin1Char('s'))) {
        text.chop(1);
    }
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    return ok ? seconds : -1;
}

// A folder as a person reads it: cleaned, and under the home folder "~/...",
// as the settings take it.
QString shown(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    const QString home = QDir::homePath();
    if (path == home) {
        return QStringLiteral("~");
    }
    if (path.startsWith(home + QLatin1Char('/'))) {
        return QLatin1Char('~') + path.mid(home.size());
    }
    return path;
}
} // namespace

OffloadCommand::OffloadCommand(QObject* parent) : QObject(parent) {}

OffloadCommand::~OffloadCommand() = default;

void OffloadCommand::loadLanguage(QCoreApplication& application)
{
    QByteArray language;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        language = qgetenv(name);
        if (!language.isEmpty()) {
            break;
        }
    }
    auto* translator = new QTranslator(&application);
    if (translator->load(language.startsWith("zh") ? ChineseFile : EnglishFile)) {
        QCoreApplication::installTranslator(translator);
    }
}

bool OffloadCommand::parse(const QStringList& arguments)
{
    QString config;
    bool optionsEnd = false;
    QStringList words;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            words << argument;
            continue;
        }
        // --name=value as --name value.
        QString option = argument;
        QString value;
        bool hasValue = false;
        const int equals = argument.indexOf(QLatin1Char('='));
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            option = argument.left(equals);
            value = argument.mid(equals + 1);
            hasValue = true;
        }
        const auto takeValue = [&]() {
            if (hasValue) {
                return true;
            }
            if (i + 1 < arguments.size()) {
                value = arguments.at(++i);
                return true;
            }
            return false;
        };
        if (option == QLatin1String("--")) {
            optionsEnd = true;
        } else if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            writeLine(stdout, OffloadWords::usage());
            status = AllStored;
            return false;
        } else if (option == QLatin1String("--version")) {
            writeLine(stdout, QString::fromLatin1("%1 %2").arg(ProgramName, KELPY_VERSION));
            status = AllStored;
            return false;
        } else if (option == QLatin1String("--config") || option == QLatin1String("--to")) {
            if (!takeValue() || value.isEmpty()) {
                usageError(OffloadWords::needsValue(option));
                return false;
            }
            (option == QLatin1String("--config") ? config : toFolder) = value;
        } else if (option == QLatin1String("--all") && !hasValue) {
            all = true;
        } else if (option == QLatin1String("--json") && !hasValue) {
            json = true;
        } else if (option == QLatin1String("--yes") && !hasValue) {
            yes = true;
        } else if (option == QLatin1String("--force") && !hasValue) {
            force = true;
        } else {
            usageError(OffloadWords::unknownOption(argument));
            return false;
        }
    }
    if (words.isEmpty()) {
        usageError(QString());
        return false;
    }
    const QString name = words.takeFirst();
    if (name == QLatin1String("list")) {
        command = Command::List;
    } else if (name == QLatin1String("download")) {
        command = Command::Download;
    } else if (name == QLatin1String("delete")) {
        command = Command::Delete;
    } else if (name == QLatin1String("delete-all")) {
        command = Command::DeleteAll;
    } else if (name == QLatin1String("format")) {
        command = Command::Format;
    } else if (name == QLatin1String("verify")) {
        command = Command::Verify;
    } else {
        usageError(OffloadWords::unknownCommand(name));
        return false;
    }
    names = words;

    // Each option belongs to its commands.
    const bool listing = command == Command::List;
    const bool fetching = command == Command::Download;
    const bool checking = command == Command::Verify;
    const bool changing = !listing && !fetching && !checking;
    const bool cardWide = command == Command::DeleteAll || command == Command::Format;
    // The option said is the one out of place, whatever else is given. --to
    // belongs to every command: the folder the safe rule reads is the one
    // the download stored into.
    QString misplaced;
    if (json && !listing) {
        misplaced = QStringLiteral("--json");
    } else if (all && !fetching) {
        misplaced = QStringLiteral("--all");
    } else if (yes && !changing) {
        misplaced = QStringLiteral("--yes");
    } else if (force && !cardWide) {
        misplaced = QStringLiteral("--force");
    }
    if (!misplaced.isEmpty()) {
        usageError(OffloadWords::unknownOption(misplaced));
        return false;
    }
    if ((listing || cardWide) && !names.isEmpty()) {
        usageError(OffloadWords::unexpectedArgument(names.first()));
        return false;
    }
    // verify takes one folder at most, as --to takes it.
    if (checking && names.size() > (toFolder.isEmpty() ? 1 : 0)) {
        usageError(OffloadWords::unexpectedArgument(names.at(toFolder.isEmpty() ? 1 : 0)));
        return false;
    }
    if (checking && !names.isEmpty()) {
        toFolder = names.first();
    }
    verifyEvery = checking && toFolder.isEmpty();
    if (fetching && all && !names.isEmpty()) {
        usageError(OffloadWords::allAndNames());
        return false;
    }
    if (fetching && !all && names.isEmpty()) {
        usageError(OffloadWords::nothingToDownload());
        return false;
    }
    if (command == Command::Delete && names.isEmpty()) {
        usageError(OffloadWords::deleteNeedsNames());
        return false;
    }

    // A settings file that cannot be read, or whose values are refused,
    // would leave the built-in vehicle addresses in force: nothing runs.
    if (!settingsFileUsable(config)) {
        return false;
    }
    Settings::useFile(config);
    const Settings settings = Settings::current();
    if (!settings.refusals.isEmpty()) {
        for (const Settings::Refusal& refusal : settings.refusals) {
            settingsError(
                OffloadWords::settingRefused(Settings::filePath(), refusal.key, refusal.value));
        }
        return false;
    }
    // --to as the setting is read: absolute, or "~/..." under the home folder.
    QString setting = settings.downloadFolder;
    if (!toFolder.isEmpty()) {
        QString text = toFolder;
        if (text.startsWith(QLatin1String("~/"))) {
            text = QDir::homePath() + text.mid(1);
        }
        if (!QDir::isAbsolutePath(text)) {
            usageError(OffloadWords::notAbsoluteFolder(toFolder));
            return false;
        }
        setting = QDir::cleanPath(text);
    }
    folder = DownloadFolder::path(setting);
    // The backup drive as it is now: never made, and counted only when it
    // is a folder of its own.
    foundFolders = CopyFolders(folder, settings.backupFolder);
    copyFolders = foundFolders.folders();
    // Each folder's history read once for the whole command: the rows, the
    // questions and the JSON ask this (verify reads each folder itself). A
    // backup set and not there is a folder without its copy.
    if (command != Command::Verify) {
        safety = std::make_unique<ManifestSafety>(foundFolders.safeIn());
        if (!copyFolders.isEmpty()) {
            recordedHere = safety->recordedOf(0);
        }
    }
    return true;
}

bool OffloadCommand::settingsFileUsable(const QString& given)
{
    const QString path = given.isEmpty() ? Settings::filePath() : given;
    const QByteArray name = QFile::encodeName(path);
    using Problem = OffloadWords::FileProblem;
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        // The user's own file is made by the first save: until then, the
        // defaults, as the window has them.
        if (given.isEmpty() && missing) {
            return true;
        }
        settingsError(OffloadWords::settingsFileUnusable(
            path, missing ? Problem::Missing : Problem::Unreadable, error));
        return false;
    }
    // Never opened otherwise: a FIFO would hold the command.
    if (!S_ISREG(st.st_mode)) {
        settingsError(OffloadWords::settingsFileUnusable(path, Problem::NotRegular));
        return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    char byte = 0;
    const bool read = fd >= 0 && ::read(fd, &byte, 1) >= 0;
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!read) {
        settingsError(OffloadWords::settingsFileUnusable(path, Problem::Unreadable, error));
        return false;
    }
    return true;
}

void OffloadCommand::settingsError(const QString& why)
{
    writeLine(stderr, QString::fromLatin1("%1: %2").arg(ProgramName, why));
    status = UsageError;
}

void OffloadCommand::usageError(const QString& why)
{
    if (!why.isEmpty()) {
        writeLine(stderr, QString::fromLatin1("%1: %2").arg(ProgramName, why));
    }
    writeLine(stderr, OffloadWords::usage());
    status = UsageError;
}

void OffloadCommand::start()
{
    if (command == Command::Verify) {
        verify();
        return;
    }
    // Said before anything of the card: the questions and the batch count by it.
    const QString note = FolderWords::note(foundFolders);
    if (!note.isEmpty()) {
        err(note);
    }
    const Settings& settings = Settings::current();
    client = new CameraClient(settings.cameraAddress, settings.cameraPort, this);
    // From the first request on, Ctrl-C is a cancel, not an abrupt end; the
    // status is a shell's for the signal all the same.
    stops = new StopSignals(this);
    connect(stops, &StopSignals::stopAsked, this, &OffloadCommand::stopAsked);
    // --force: nothing to check, so the card is not read first (a card
    // whose listing fails can still be formatted).
    if ((command == Command::DeleteAll || command == Command::Format) && yes && force) {
        cardWide();
        return;
    }
    connect(client, &CameraClient::listed, this, [this](const CameraClient::Listing& names) {
        listing = names;
        cells = QVector<CardReply::FileInfoCells>(names.names.size());
        described = QVector<bool>(names.names.size(), false);
    });
    connect(client, &CameraClient::infoRead, this,
            [this](int index, const CardReply::FileInfoCells& info) {
                if (index >= 0 && index < cells.size()) {
                    cells[index] = info;
                    described[index] = true;
                }
            });
    connect(client, &CameraClient::cardRead, this, &OffloadCommand::cardRead);
    client->readCard();
}

void OffloadCommand::end(int exitStatus)
{
    if (ended) {
        return;
    }
    ended = true;
    progress.clear();
    status = exitStatus;
    emit finished(status);
}

void OffloadCommand::cardRead(const CameraFault& fault)
{
    if (ended) {
        return;
    }
    const int failed = fault.noAnswer() ? NoAnswer : NotStored;
    if (!fault.ok()) {
        err(CardWords::cardNotRead(fault));
        end(failed);
        return;
    }
    // What the rows leave out, and why; a card-wide question says it itself.
    const bool cardWide = command == Command::DeleteAll || command == Command::Format;
    const QString left = CardWords::leftOut(CardCensus(listing));
    if (!left.isEmpty() && !cardWide) {
        err(left);
    }
    switch (command) {
    case Command::DeleteAll:
    case Command::Format:
        cardWideRead();
        break;
    case Command::List:
        sayUnreadableManifests();
        json ? printJson() : printList();
        end(AllStored);
        break;
    case Command::Download:
        startDownload();
        break;
    case Command::Delete:
        startDelete();
        break;
    default:
        end(UsageError);
        break;
    }
}

bool OffloadCommand::indicesOf(const QStringList& wanted, QList<int>& indices)
{
    QSet<int> taken;
    for (const QString& name : wanted) {
        int index = -1;
        // The last listed of a name shown twice: the row a download starts with.
        for (int i = listing.names.size() - 1; i >= 0; --i) {
            if (QString::fromUtf8(listing.names.at(i)) == name) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            usageError(OffloadWords::notOnCard(name));
            end(UsageError);
            return false;
        }
        if (!taken.contains(index)) {
            taken.insert(index);
            indices << index;
        }
    }
    std::sort(indices.begin(), indices.end(), std::greater<int>());
    return true;
}

bool OffloadCommand::downloaded(int index) const
{
    // A size the camera did not give cannot be matched: not downloaded.
    return described.at(index) && cells.at(index).bytes >= 0 &&
           DownloadFolder::holds(folder, recordedHere, QString::fromUtf8(listing.names.at(index)),
                                 cells.at(index).bytes, cells.at(index).recorded);
}

QList<CopySafety::Recording> OffloadCommand::recordingsOf(const QList<int>& indices) const
{
    QList<CopySafety::Recording> recordings;
    for (const int index : indices) {
        CopySafety::Recording recording;
        recording.name = QString::fromUtf8(listing.names.at(index));
        // A size the camera did not give stays -1: never safe.
        if (described.at(index)) {
            recording.size = cells.at(index).bytes;
            recording.recorded = cells.at(index).recorded;
        }
        recordings << recording;
    }
    return recordings;
}

// The whole card: the listed names, and what the camera counts or lists
// beyond them.
CardCensus OffloadCommand::census() const
{
    QList<int> every;
    for (int i = 0; i < listing.names.size(); ++i) {
        every << i;
    }
    return CardCensus(listing, recordingsOf(every), *safety);
}

// The window's question, asked of what the card holds now. Without --yes it
// is the refusal; with --yes it still refuses while a recording is not safe,
// unless --force is given too.
void OffloadCommand::cardWideRead()
{
    const CardCensus card = census();
    const QString question = command == Command::Format ? CardQuestion::format(card, *safety)
                                                        : CardQuestion::deleteAll(card, *safety);
    if (!yes) {
        err(question);
        err(OffloadWords::refusedWithoutYes());
        end(NotStored);
        return;
    }
    if (!card.safe()) {
        err(question);
        err(OffloadWords::refusedNotSafe());
        end(NotSafe);
        return;
    }
    cardWide();
}

void OffloadCommand::printList()
{
    QVector<QStringList> rows;
    rows << OffloadWords::listHeads();
    for (int i = 0; i < listing.names.size(); ++i) {
        const CardReply::FileInfoCells& info = cells.at(i);
        rows << QStringList{
            QString::fromUtf8(listing.names.at(i)), described.at(i) ? info.date : QString(),
            described.at(i) ? info.size : QString(), described.at(i) ? info.duration : QString(),
            downloaded(i) ? OffloadWords::yes() : OffloadWords::no()};
    }
    // By the terminal's columns: a Chinese head takes two per character.
    QVector<int> widths(rows.first().size(), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            widths[c] = qMax(widths.at(c), TerminalText::columns(row.at(c)));
        }
    }
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            line += c + 1 < row.size() ? TerminalText::padded(row.at(c), widths.at(c)) + ColumnGap
                                       : row.at(c);
        }
        out(line);
    }
}

void OffloadCommand::printJson()
{
    QJsonArray recordings;
    for (int i = 0; i < listing.names.size(); ++i) {
        const CardReply::FileInfoCells& info = cells.at(i);
        QJsonObject recording;
        recording.insert("name", QString::fromUtf8(listing.names.at(i)));
        const bool known = described.at(i);
        recording.insert("date", known && info.recorded.isValid()
                                     ? QJsonValue(info.recorded.toString(Qt::ISODate))
                                     : QJsonValue());
        recording.insert("size",
                         known && info.bytes >= 0 ? QJsonValue(double(info.bytes)) : QJsonValue());
        const qint64 seconds = known ? durationSeconds(info.duration) : -1;
        recording.insert("duration", seconds >= 0 ? QJsonValue(double(seconds)) : QJsonValue());
        recording.insert("downloaded", downloaded(i));
        // Safe by the rule the questions count by, and the verified copy in
        // each folder that holds one.
        const QString name = QString::fromUtf8(listing.names.at(i));
        const qint64 size = known ? info.bytes : -1;
        QJsonArray copies;
        for (int f = 0; f < copyFolders.size(); ++f) {
            const ManifestRecord* entry = safety->verifiedCopy(f, name, size, info.recorded);
            if (entry != nullptr) {
                QJsonObject copy;
                copy.insert("folder", copyFolders.at(f));
                copy.insert("file", entry->path);
                copy.insert("xxh64", entry->xxh64);
                copies.append(copy);
            }
        }
        recording.insert("safe", known && safety->isSafe(name, size, info.recorded));
        recording.insert("folders", copies);
        recordings.append(recording);
    }
    // The figures of the card-wide questions: the count, every name the list
    // holds, the recordings left out of "recordings" (by reason) and how
    // many recordings are not safe.
    const CardCensus card = census();
    using LeftOut = CardCensus::LeftOut;
    QJsonObject leftOut;
    leftOut.insert("notText", card.leftOut(LeftOut::NotText));
    leftOut.insert("tooLong", card.leftOut(LeftOut::TooLong));
    leftOut.insert("controlCharacter", card.leftOut(LeftOut::ControlCharacter));
    leftOut.insert("notAFileName", card.leftOut(LeftOut::NotAFileName));
    leftOut.insert("pastCapacity", card.leftOut(LeftOut::PastCapacity));
    leftOut.insert("notInList", card.leftOut(LeftOut::NotListed));
    QJsonObject document;
    document.insert("folder", folder);
    document.insert("folders", QJsonArray::fromStringList(copyFolders));
    document.insert("counted", card.counted());
    document.insert("listed", card.listed());
    document.insert("notListed", card.leftOut());
    document.insert("leftOut", leftOut);
    document.insert("notSafe", card.pending());
    document.insert("recordings", recordings);
    out(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
}

void OffloadCommand::startDownload()
{
    QList<int> indices;
    if (all) {
        // Select All: every row, the last listed first, each name once.
        QSet<QString> taken;
        for (int i = listing.names.size() - 1; i >= 0; --i) {
            const QString name = QString::fromUtf8(listing.names.at(i));
            if (!taken.contains(name)) {
                taken.insert(name);
                indices << i;
            }
        }
    } else if (!indicesOf(names, indices)) {
        return;
    }
    QVector<BatchFile> files;
    for (const int index : indices) {
        BatchFile file;
        file.name = QString::fromUtf8(listing.names.at(index));
        if (described.at(index)) {
            file.size = cells.at(index).bytes;
            file.recorded = cells.at(index).recorded;
        }
        files << file;
    }
    if (files.isEmpty()) {
        out(BatchWords::summary({}, false));
        end(AllStored);
        return;
    }
    const Settings& settings = Settings::current();
    engine = new BatchEngine(settings.cameraAddress, settings.cameraPort, copyFolders, this);
    engine->setWaitLimitMs(settings.waitMinutes * MsPerMinute);
    // One writer per folder, the locks taken as the batch prepares: another
    // copy of the program downloading into one would share its parts. A
    // folder that cannot be locked (it cannot be made or written, or its
    // parts' place is taken) goes on: the download says why per file.
    engine->setLocking(true);
    connect(engine, &BatchEngine::refused, this, [this](const BatchEngine::Refusal& why) {
        err(OffloadWords::folderBusy(shown(why.folder)));
        end(NotStored);
    });
    connect(engine, &BatchEngine::progressed, this,
            [this](const BatchProgress& now) { progress.show(BatchWords::progress(now)); });
    connect(engine, &BatchEngine::fileDone, this, [this](const BatchOutcome& outcome) {
        out(OffloadWords::outcomeLine(outcome));
        for (const QString& warning : OffloadWords::warnings(outcome)) {
            err(warning);
        }
    });
    connect(engine, &BatchEngine::finished, this, &OffloadCommand::batchFinished);
    // A folder whose manifest cannot be read records none of its copies:
    // said now, and with the summary as the window says it.
    connect(engine, &BatchEngine::manifestUnreadable, this,
            [this](const QString& into, const ManifestHistory& history) {
                manifestNotes << ManifestWords::batchWithout(into, history);
                err(manifestNotes.last());
                notRecorded = true;
            });
    connect(engine, &BatchEngine::manifestNotWritten, this,
            [this](const QString& into, const QString& file, int error) {
                manifestNotes << ManifestWords::notWritten(into, file, error);
                notRecorded = true;
            });
    engine->start(files);
}

void OffloadCommand::batchFinished()
{
    bool stored = true;
    for (const BatchOutcome& outcome : engine->outcomes()) {
        if (outcome.result == BatchOutcome::Pending) {
            out(OffloadWords::outcomeLine(outcome));
        }
        stored = stored && outcome.stored();
    }
    out(BatchWords::summary(engine->outcomes(), engine->cancelled()));
    for (const QString& note : manifestNotes) {
        err(note);
    }
    if (stoppedBy != 0) {
        end(StopSignals::exitStatus(stoppedBy));
        return;
    }
    // Copies the manifest could not record are not safe: not all stored.
    end(stored && !notRecorded ? AllStored : NotStored);
}

void OffloadCommand::stopAsked(int number)
{
    if (stoppedBy == 0) {
        stoppedBy = number;
    }
    if (engine != nullptr && engine->running()) {
        engine->cancel();
        // A batch still preparing has ended at once.
        if (engine->running()) {
            progress.show(BatchWords::progress(engine->progress()));
        }
        return;
    }
    // Before the batch, or a card request: nothing more is sent.
    client->cancel();
    end(StopSignals::exitStatus(stoppedBy));
}

void OffloadCommand::startDelete()
{
    QList<int> indices;
    if (!indicesOf(names, indices)) {
        return;
    }
    if (!yes) {
        err(CardQuestion::deleteNamed(recordingsOf(indices), *safety));
        err(OffloadWords::refusedWithoutYes());
        end(NotStored);
        return;
    }
    QList<QByteArray> bytes;
    for (const int index : indices) {
        bytes << listing.names.at(index);
        deleteNames << QString::fromUtf8(listing.names.at(index));
    }
    connect(client, &CameraClient::notDeleted, this, [this](int index, const CameraFault& fault) {
        if (index >= 0 && index < deleteNames.size()) {
            failedNames << deleteNames.at(index);
            failures << fault;
        }
    });
    connect(client, &CameraClient::deleteEnded, this, &OffloadCommand::deleteEnded);
    client->deleteFiles(bytes);
}

void OffloadCommand::deleteEnded()
{
    const QString text = CardWords::deleteOutcome(deleteNames.size(), failedNames, failures);
    if (failures.isEmpty()) {
        out(text);
        end(AllStored);
    } else {
        err(text);
        end(NotStored);
    }
}

void OffloadCommand::cardWide()
{
    const bool format = command == Command::Format;
    connect(client, &CameraClient::cardWideDone, this, [this, format](const CameraFault& fault) {
        const QString text = CardWords::cardWideOutcome(format, fault);
        if (fault.ok()) {
            out(text);
            end(AllStored);
        } else {
            err(text);
            end(fault.noAnswer() ? NoAnswer : NotStored);
        }
    });
    format ? client->format() : client->deleteAll();
}

void OffloadCommand::verify()
{
    QStringList folders{folder};
    bool backupAbsent = false;
    if (verifyEvery && copyFolders.size() > 1) {
        folders = copyFolders;
    }
    if (verifyEvery) {
        // A backup that is not there is not verified: said, and counted as a
        // folder without a manifest.
        const QString note = FolderWords::note(foundFolders);
        if (!note.isEmpty()) {
            err(note);
        }
        backupAbsent = foundFolders.backup() == CopyFolders::Backup::Absent;
    }
    int worst = backupAbsent ? NoManifest : AllStored;
    for (const QString& place : folders) {
        if (folders.size() > 1) {
            out(OffloadWords::verifyHead(shown(place)));
        }
        const int result = verifyFolder(place);
        // A file that does not match outweighs a folder that could not be read.
        if (result == NotStored || (result == NoManifest && worst == AllStored)) {
            worst = result;
        }
    }
    end(worst);
}

int OffloadCommand::verifyFolder(const QString& folder)
{
    const QString shown = folder.isEmpty() ? folder : QDir::cleanPath(folder);
    const ManifestHistory history =
        folder.isEmpty() ? ManifestHistory() : ManifestHistory::read(folder);
    if (history.state() == ManifestHistory::State::None) {
        err(ManifestWords::noManifest(shown));
        return NoManifest;
    }
    if (history.state() == ManifestHistory::State::Unreadable) {
        err(ManifestWords::unreadable(shown, history));
        return NoManifest;
    }
    const ManifestVerify verified = ManifestVerify::of(folder, history);
    for (const ManifestCheck& check : verified.checks) {
        out(ManifestWords::checkLine(check));
    }
    for (const ManifestVerify::Unrecorded& file : verified.unrecorded) {
        out(ManifestWords::unrecordedLine(file));
    }
    out(ManifestWords::checkSummary(verified.checks, verified.unrecorded.size()));
    return verified.ok() ? AllStored : NotStored;
}

void OffloadCommand::sayUnreadableManifests()
{
    for (int i = 0; i < copyFolders.size(); ++i) {
        const ManifestHistory& history = safety->historyOf(i);
        if (history.state() == ManifestHistory::State::Unreadable) {
            err(ManifestWords::unreadable(QDir::cleanPath(copyFolders.at(i)), history));
        }
    }
}

void OffloadCommand::out(const QString& text)
{
    progress.clear();
    writeLine(stdout, text);
}

void OffloadCommand::err(const QString& text)
{
    progress.clear();
    writeLine(stderr, text);
}
