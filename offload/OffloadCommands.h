#pragma once

#include "CommandLine.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class OffloadCommand;

// kelpy-offload's commands: each one's name, its line in the usage text, and
// how it is made. A command is a class of its own and a row here.
namespace OffloadCommands {

struct Entry
{
    QString name;
    QString synopsis;    // "download [--all | NAME...] [--json] [--to DIR]"
    QString description; // in the language in force
    std::function<std::unique_ptr<OffloadCommand>(const CommandLine&)> make;
};

// In the order the usage text lists them.
QVector<Entry> table();
QStringList names();

// The command the arguments ask for, its settings read and ready to start;
// nullptr when there is nothing to run (--help, --version, a usage or
// settings error, each already said), status then holding the exit status.
std::unique_ptr<OffloadCommand> make(const QStringList& arguments, int& status);

} // namespace OffloadCommands
