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
#include "ManifestWords.h"
#include "OffloadWords.h"
#include "Settings.h"
#include "StopSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <functional>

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
    // The option said is the one out of place, whatever else is given.
    QString misplaced;
    if (json && !listing) {
        misplaced = QStringLiteral("--json");
    } else if (all && !fetching) {
        misplaced = QStringLiteral("--all");
    } else if (!toFolder.isEmpty() && !fetching) {
        misplaced = QStringLiteral("--to");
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
    if (checking && names.size() > 1) {
        usageError(OffloadWords::unexpectedArgument(names.at(1)));
        return false;
    }
    if (checking && !names.isEmpty()) {
        toFolder = names.first();
    }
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

    Settings::useFile(config);
    // --to as the setting is read: absolute, or "~/..." under the home folder.
    QString setting = Settings::current().downloadFolder;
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
    foundFolders = CopyFolders(folder, Settings::current().backupFolder);
    copyFolders = foundFolders.folders();
    safety = std::make_unique<ManifestSafety>(copyFolders);
    return true;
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
    if (command == Command::Download) {
        // From the first request on, Ctrl-C is a cancel, not an abrupt end.
        stops = new StopSignals(this);
        connect(stops, &StopSignals::stopAsked, this, &OffloadCommand::stopAsked);
    }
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
           DownloadFolder::holds(folder, QString::fromUtf8(listing.names.at(index)),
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
    QVector<int> widths(rows.first().size(), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            widths[c] = qMax(widths.at(c), row.at(c).size());
        }
    }
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            line +=
                c + 1 < row.size() ? row.at(c).leftJustified(widths.at(c)) + ColumnGap : row.at(c);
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
    connect(engine, &BatchEngine::refused, this, [this](const BatchEngine::Refusal&) {
        err(BatchWords::folderBusy());
        end(NotStored);
    });
    connect(engine, &BatchEngine::progressed, this,
            [this](const BatchProgress& now) { progress.show(BatchWords::progress(now)); });
    connect(engine, &BatchEngine::fileDone, this,
            [this](const BatchOutcome& outcome) { out(OffloadWords::outcomeLine(outcome)); });
    connect(engine, &BatchEngine::finished, this, &OffloadCommand::batchFinished);
    connect(engine, &BatchEngine::manifestUnreadable, this,
            [this](const QString& into, const ManifestHistory& history) {
                err(ManifestWords::batchWithout(into, history));
            });
    connect(engine, &BatchEngine::manifestNotWritten, this,
            [this](const QString& into, const QString& file, int error) {
                err(ManifestWords::notWritten(into, file, error));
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
    // Copies the manifest could not record are not safe: not all stored.
    end(stored && !notRecorded ? AllStored : NotStored);
}

void OffloadCommand::stopAsked()
{
    if (engine != nullptr && engine->running()) {
        engine->cancel();
        // A batch still preparing has ended at once.
        if (engine->running()) {
            progress.show(BatchWords::progress(engine->progress()));
        }
        return;
    }
    // Before the batch: nothing has started, nothing is kept.
    client->cancel();
    end(NotStored);
}

void OffloadCommand::startDelete()
{
    QList<int> indices;
    if (!indicesOf(names, indices)) {
        return;
    }
    if (!yes) {
        err(CardQuestion::deleteFiles(recordingsOf(indices), *safety));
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
    const QString shown = folder.isEmpty() ? folder : QDir::cleanPath(folder);
    const ManifestHistory history =
        folder.isEmpty() ? ManifestHistory() : ManifestHistory::read(folder);
    if (history.state() == ManifestHistory::State::None) {
        err(ManifestWords::noManifest(shown));
        end(NoManifest);
        return;
    }
    if (history.state() == ManifestHistory::State::Unreadable) {
        err(ManifestWords::unreadable(shown, history));
        end(NoManifest);
        return;
    }
    QVector<ManifestCheck> checks;
    bool matching = true;
    for (const QString& path : history.paths()) {
        checks << ManifestCheck::of(folder, *history.last(path));
        out(ManifestWords::checkLine(checks.last()));
        matching = matching && checks.last().ok();
    }
    out(ManifestWords::checkSummary(checks));
    end(matching ? AllStored : NotStored);
}

void OffloadCommand::sayUnreadableManifests()
{
    for (const QString& place : copyFolders) {
        const ManifestHistory history = ManifestHistory::read(place);
        if (history.state() == ManifestHistory::State::Unreadable) {
            err(ManifestWords::unreadable(QDir::cleanPath(place), history));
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
