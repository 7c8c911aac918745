#include "OffloadCommand.h"

#include "BatchEngine.h"
#include "BatchWords.h"
#include "CardCensus.h"
#include "CardQuestion.h"
#include "CardWords.h"
#include "DownloadFolder.h"
#include "FaultWords.h"
#include "FolderWords.h"
#include "ManifestCheck.h"
#include "ManifestHistory.h"
#include "ManifestSafety.h"
#include "ManifestVerify.h"
#include "ManifestWords.h"
#include "OffloadJson.h"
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
#include <csignal>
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
    if (all && !fetching) {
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
    if (json) {
        writeJson();
    }
    emit finished(status);
}

void OffloadCommand::cardRead(const CameraFault& fault)
{
    if (ended) {
        return;
    }
    const int failed = fault.noAnswer() ? NoAnswer : NotStored;
    if (!fault.ok()) {
        const QString text = CardWords::cardNotRead(fault);
        setFailure(QStringLiteral("cardNotRead"), text, fault);
        err(text);
        end(failed);
        return;
    }
    cardWasRead = true;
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
        if (!json) {
            printList();
        }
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
        const int index = indexOf(name);
        if (index < 0) {
            setFailure(QStringLiteral("notOnCard"), OffloadWords::notOnCard(name));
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

int OffloadCommand::indexOf(const QString& name) const
{
    // The last listed of a name shown twice: the row a download starts with.
    for (int i = listing.names.size() - 1; i >= 0; --i) {
        if (QString::fromUtf8(listing.names.at(i)) == name) {
            return i;
        }
    }
    return -1;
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
    question = command == Command::Format ? CardQuestion::format(card, *safety)
                                          : CardQuestion::deleteAll(card, *safety);
    if (!yes) {
        setFailure(QStringLiteral("withoutYes"), OffloadWords::refusedWithoutYes());
        err(question);
        err(OffloadWords::refusedWithoutYes());
        end(NotStored);
        return;
    }
    if (!card.safe()) {
        setFailure(QStringLiteral("notSafe"), OffloadWords::refusedNotSafe());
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

void OffloadCommand::writeJson()
{
    static const QMap<Command, QString> commandNames = {
        {Command::List, QStringLiteral("list")},
        {Command::Download, QStringLiteral("download")},
        {Command::Delete, QStringLiteral("delete")},
        {Command::DeleteAll, QStringLiteral("delete-all")},
        {Command::Format, QStringLiteral("format")},
        {Command::Verify, QStringLiteral("verify")},
    };
    // After a batch the folders' manifests hold what it recorded: the
    // figures and the files' safe marks are read again.
    if (engine != nullptr && !copyFolders.isEmpty()) {
        safety = std::make_unique<ManifestSafety>(foundFolders.safeIn());
    }
    QJsonObject document;
    document.insert("command", commandNames.value(command));
    document.insert("status", status);
    document.insert("folder", folder);
    document.insert("folders", QJsonArray::fromStringList(copyFolders));
    if (cardWasRead && safety) {
        OffloadJson::insertFigures(document, census());
    } else {
        OffloadJson::insertNoFigures(document);
    }
    document.insert("failure", failure.isEmpty() ? QJsonValue() : QJsonValue(failure));
    switch (command) {
    case Command::List:
        document.insert("recordings", listJson());
        break;
    case Command::Download:
        document.insert("files", downloadJson());
        document.insert("cancelled", engine != nullptr && engine->cancelled());
        document.insert("notRecorded", notRecordedJson);
        break;
    case Command::Delete:
        document.insert("question", OffloadJson::textOrNull(question));
        document.insert("files", deleteJson());
        break;
    case Command::DeleteAll:
    case Command::Format:
        document.insert("question", OffloadJson::textOrNull(question));
        document.insert("files", cardWideJson());
        break;
    case Command::Verify:
        document.insert("folders", QJsonArray::fromStringList(verifiedFolders));
        document.insert("manifests", manifestsJson);
        document.insert("files", checksJson);
        document.insert("unrecorded", unrecordedJson);
        break;
    case Command::None:
        break;
    }
    progress.clear();
    writeLine(stdout, QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
}

QJsonArray OffloadCommand::listJson() const
{
    QJsonArray recordings;
    if (!cardWasRead) {
        return recordings;
    }
    for (int i = 0; i < listing.names.size(); ++i) {
        recordings.append(OffloadJson::recording(QString::fromUtf8(listing.names.at(i)),
                                                 cells.at(i), described.at(i), downloaded(i),
                                                 *safety, copyFolders));
    }
    return recordings;
}

QJsonArray OffloadCommand::downloadJson() const
{
    QJsonArray files;
    if (engine != nullptr) {
        for (const BatchOutcome& outcome : engine->outcomes()) {
            const int index = batchIndices.value(outcome.index, -1);
            const bool known = index >= 0 && described.at(index);
            files.append(OffloadJson::outcome(outcome, known ? cells.at(index).bytes : -1,
                                              known ? cells.at(index).recorded : QDateTime(),
                                              *safety, copyFolders));
        }
        return files;
    }
    // Nothing started: each name asked for, and whether the card has it.
    QSet<QString> taken;
    for (const QString& name : names) {
        if (taken.contains(name) || !cardWasRead || !safety) {
            continue;
        }
        taken.insert(name);
        const int index = indexOf(name);
        const bool known = index >= 0 && described.at(index);
        BatchOutcome outcome;
        outcome.name = name;
        outcome.folderCount = int(copyFolders.size());
        QJsonObject file = OffloadJson::outcome(outcome, known ? cells.at(index).bytes : -1,
                                                known ? cells.at(index).recorded : QDateTime(),
                                                *safety, copyFolders);
        if (index < 0) {
            file.insert("result", QStringLiteral("notOnCard"));
        }
        files.append(file);
    }
    return files;
}

QJsonObject OffloadCommand::changedJson(int index, bool deleted) const
{
    QJsonObject file =
        OffloadJson::recording(QString::fromUtf8(listing.names.at(index)), cells.at(index),
                               described.at(index), downloaded(index), *safety, copyFolders);
    // The XXH64 of its verified copy in the first folder that holds one.
    const QJsonArray copies = file.value("folders").toArray();
    file.insert("xxh64",
                copies.isEmpty() ? QJsonValue() : copies.first().toObject().value("xxh64"));
    file.insert("result", deleted ? QStringLiteral("deleted") : QStringLiteral("kept"));
    // A file kept for the whole command's reason says it too.
    const bool why = !deleted && !failure.isEmpty();
    file.insert("reason", why ? failure.value("reason") : QJsonValue());
    file.insert("httpStatus", QJsonValue());
    file.insert("reasonText", why ? failure.value("reasonText") : QJsonValue());
    return file;
}

QJsonArray OffloadCommand::deleteJson() const
{
    QJsonArray files;
    if (!cardWasRead) {
        return files;
    }
    if (deleteIndices.isEmpty()) {
        // A name not on the card: each name asked for, none sent.
        QSet<QString> taken;
        for (const QString& name : names) {
            if (taken.contains(name)) {
                continue;
            }
            taken.insert(name);
            const int index = indexOf(name);
            if (index >= 0) {
                files.append(changedJson(index, false));
                continue;
            }
            // The fields of a recording, none of them known.
            QJsonObject file = OffloadJson::recording(name, CardReply::FileInfoCells(), false,
                                                      false, *safety, copyFolders);
            file.insert("xxh64", QJsonValue());
            file.insert("result", QStringLiteral("notOnCard"));
            file.insert("reason", QStringLiteral("notOnCard"));
            file.insert("httpStatus", QJsonValue());
            file.insert("reasonText", OffloadWords::notOnCard(name));
            files.append(file);
        }
        return files;
    }
    for (int i = 0; i < deleteIndices.size(); ++i) {
        QJsonObject file = changedJson(deleteIndices.at(i), deletedAt.contains(i));
        if (faultAt.contains(i)) {
            const CameraFault& fault = faultAt.value(i);
            OffloadJson::insertFault(file, fault, FaultWords::fault(fault));
        }
        files.append(file);
    }
    return files;
}

QJsonArray OffloadCommand::cardWideJson() const
{
    QJsonArray files;
    if (!cardWasRead) {
        return files;
    }
    for (int i = 0; i < listing.names.size(); ++i) {
        files.append(changedJson(i, cardChanged));
    }
    return files;
}

void OffloadCommand::setFailure(const QString& reason, const QString& text)
{
    // Every key in every failure, null where it does not apply.
    failure = QJsonObject();
    failure.insert("reason", reason);
    failure.insert("reasonText", OffloadJson::textOrNull(text));
    failure.insert("fault", QJsonValue());
    failure.insert("httpStatus", QJsonValue());
    failure.insert("signal", QJsonValue());
}

void OffloadCommand::setFailure(const QString& reason, const QString& text,
                                const CameraFault& fault)
{
    setFailure(reason, text);
    failure.insert("fault", OffloadJson::faultName(fault.kind));
    failure.insert("httpStatus", fault.kind == CameraFault::ErrorStatus ? QJsonValue(fault.status)
                                                                        : QJsonValue());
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
    batchIndices = indices;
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
    // The batch's preparation locks the folders and checks their room; a
    // batch that cannot go fetches nothing, as in the window.
    connect(engine, &BatchEngine::refused, this, [this](const BatchEngine::Refusal& why) {
        QString reason = QStringLiteral("folderBusy");
        QString text = OffloadWords::folderBusy(shown(why.folder));
        if (why.reason == BatchRefusal::NoRoom) {
            reason = QStringLiteral("noRoom");
            text = BatchWords::noRoom(why.room.needed, why.room.available, shown(why.room.folder));
        } else if (why.reason == BatchRefusal::SameFolder) {
            reason = QStringLiteral("sameFolder");
            text = BatchWords::sameFolderTwice(shown(why.folder));
        }
        setFailure(reason, text);
        err(text);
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
                noteNotRecorded(into, QStringLiteral("manifestUnreadable"));
            });
    connect(engine, &BatchEngine::manifestNotWritten, this,
            [this](const QString& into, const QString& file, int error) {
                manifestNotes << ManifestWords::notWritten(into, file, error);
                notRecorded = true;
                noteNotRecorded(into, QStringLiteral("manifestNotWritten"));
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
        setFailure(QStringLiteral("stopped"), QString());
        failure.insert("signal",
                       number == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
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
    deleteIndices = indices;
    if (!yes) {
        question = CardQuestion::deleteNamed(recordingsOf(indices), *safety);
        setFailure(QStringLiteral("withoutYes"), OffloadWords::refusedWithoutYes());
        err(question);
        err(OffloadWords::refusedWithoutYes());
        end(NotStored);
        return;
    }
    QList<QByteArray> bytes;
    for (const int index : indices) {
        bytes << listing.names.at(index);
        deleteNames << QString::fromUtf8(listing.names.at(index));
    }
    connect(client, &CameraClient::deleted, this, [this](int index) { deletedAt.insert(index); });
    connect(client, &CameraClient::notDeleted, this, [this](int index, const CameraFault& fault) {
        if (index >= 0 && index < deleteNames.size()) {
            failedNames << deleteNames.at(index);
            failures << fault;
            faultAt.insert(index, fault);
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
            cardChanged = true;
            out(text);
            end(AllStored);
        } else {
            setFailure(QStringLiteral("notDone"), text, fault);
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
    // After the folders checked, in the order of the settings.
    if (backupAbsent) {
        QJsonObject manifest;
        manifest.insert("folder", QDir::cleanPath(foundFolders.backupFolder()) + QLatin1Char('/'));
        manifest.insert("state", QStringLiteral("absent"));
        manifest.insert("reasonText", FolderWords::note(foundFolders));
        manifestsJson.append(manifest);
    }
    end(worst);
}

int OffloadCommand::verifyFolder(const QString& folder)
{
    const QString shown = folder.isEmpty() ? folder : QDir::cleanPath(folder);
    const ManifestHistory history =
        folder.isEmpty() ? ManifestHistory() : ManifestHistory::read(folder);
    verifiedFolders << folder;
    QJsonObject manifest;
    manifest.insert("folder", folder);
    if (history.state() != ManifestHistory::State::Readable) {
        const bool none = history.state() == ManifestHistory::State::None;
        const QString text =
            none ? ManifestWords::noManifest(shown) : ManifestWords::unreadable(shown, history);
        manifest.insert("state", none ? QStringLiteral("none") : QStringLiteral("unreadable"));
        manifest.insert("reasonText", text);
        manifestsJson.append(manifest);
        err(text);
        return NoManifest;
    }
    manifest.insert("state", QStringLiteral("read"));
    manifest.insert("reasonText", QJsonValue());
    manifestsJson.append(manifest);
    const ManifestVerify verified = ManifestVerify::of(folder, history);
    QMap<QString, QString> renamedTo;
    for (const ManifestVerify::Unrecorded& file : verified.unrecorded) {
        if (!file.renamedFrom.isEmpty()) {
            renamedTo.insert(file.renamedFrom, file.path);
        }
    }
    for (const ManifestCheck& check : verified.checks) {
        out(ManifestWords::checkLine(check));
        checksJson.append(OffloadJson::check(folder, check, renamedTo.value(check.recorded.path)));
    }
    for (const ManifestVerify::Unrecorded& file : verified.unrecorded) {
        out(ManifestWords::unrecordedLine(file));
        unrecordedJson.append(OffloadJson::unrecorded(folder, file));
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

void OffloadCommand::noteNotRecorded(const QString& into, const QString& reason)
{
    QJsonObject note;
    note.insert("folder", into);
    note.insert("reason", reason);
    note.insert("reasonText", manifestNotes.last());
    notRecordedJson.append(note);
}

void OffloadCommand::out(const QString& text)
{
    // --json: the document alone is on the standard output.
    if (json) {
        return;
    }
    progress.clear();
    writeLine(stdout, text);
}

void OffloadCommand::err(const QString& text)
{
    progress.clear();
    writeLine(stderr, text);
}
