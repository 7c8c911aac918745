/*
 * Holds the table of commands and turns the program's arguments into a command that is ready to
 * start. make() parses the arguments against names(), answers help, version and usage errors
 * itself, and otherwise finds the command's row, builds the command and prepares it. The parser's
 * names come from the same table, so a new command needs only its row here.
 */
#include "OffloadCommands.h"

#include "ArchiveCommand.h"
#include "ArchiveWords.h"
#include "DeleteAllCommand.h"
#include "DeleteCommand.h"
#include "DownloadCommand.h"
#include "ExitStatus.h"
#include "FormatCommand.h"
#include "ListCommand.h"
#include "OffloadHelp.h"
#include "OffloadOutput.h"
#include "VerifyCommand.h"
#include "WatchCommand.h"

#include <QCoreApplication>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Each row's lambda fixes the Command type, so rows for different classes share one Entry type and
// a command is built only when its row's make is called.
template <class Command>
OffloadCommands::Entry entry(const char* name, const char* synopsis, const QString& description)
{
    return {QString::fromLatin1(name), QString::fromLatin1(synopsis), description,
            [](const CommandLine& line) { return std::make_unique<Command>(line); }};
}
} // namespace

namespace OffloadCommands {

QVector<Entry> table()
{
    // Built anew on each call, so the descriptions are translated into the language in force at
    // that moment. The synopses are typed by the user and stay untranslated.
    return {
        entry<ListCommand>("list", "list [--json] [--to DIR]",
                           tr("the card's recordings, and whether each is downloaded")),
        entry<DownloadCommand>("download",
                               "download [--all | NAME...] [--job CODE] [--json] [--to DIR]",
                               tr("fetch recordings into the download folder")),
        entry<DeleteCommand>("delete", "delete NAME... --yes [--json] [--to DIR]",
                             tr("delete these recordings from the card")),
        entry<DeleteAllCommand>("delete-all", "delete-all --yes [--force] [--json] [--to DIR]",
                                tr("delete every recording on the card")),
        entry<FormatCommand>("format", "format --yes [--force] [--json] [--to DIR]",
                             tr("format the card")),
        entry<VerifyCommand>("verify", "verify [DIR] [--json]",
                             tr("check the folder's files against its manifest")),
        entry<ArchiveCommand>("archive", "archive [DIR] [--json]", ArchiveWords::description()),
        entry<WatchCommand>(
            "watch", "watch [--once] [--to DIR]",
            tr("wait for the camera and offload every recording not safe yet, card after card")),
    };
}

QStringList names()
{
    QStringList list;
    for (const Entry& command : table()) {
        list << command.name;
    }
    return list;
}

std::unique_ptr<OffloadCommand> make(const QStringList& arguments, int& status)
{
    const CommandLine line = CommandLine::parse(arguments, names());
    switch (line.result()) {
    case CommandLine::Result::Help:
        OffloadOutput::writeLine(stdout, OffloadHelp::usage());
        status = ExitStatus::AllStored;
        return nullptr;
    case CommandLine::Result::Version:
        OffloadOutput::writeLine(stdout, OffloadHelp::version());
        status = ExitStatus::AllStored;
        return nullptr;
    case CommandLine::Result::UsageError:
        OffloadHelp::usageError(line.usageError());
        status = ExitStatus::UsageError;
        return nullptr;
    case CommandLine::Result::Run:
        break;
    }
    // From here status is written only if prepare() fails; when a command is returned, the
    // caller's value is left as it was.
    std::unique_ptr<OffloadCommand> command;
    // The lookup relies on line.command() being one of the names handed to the parser above. The
    // command keeps its own copy of line, which ends with this function.
    for (const Entry& known : table()) {
        if (known.name == line.command()) {
            command = known.make(line);
        }
    }
    if (!command->prepare()) {
        // Read before the return, which destroys the command.
        status = command->exitStatus();
        return nullptr;
    }
    return command;
}

} // namespace OffloadCommands
