#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One option of kelpy-offload's command line, declared once: the parser,
// the usage text and each command read it from the table.
struct OffloadOption
{
    enum class Kind
    {
        Flag,    // on when given; "--name=value" is not this option
        Value,   // takes the next argument, or "--name=value"; never empty
        Help,    // the usage text, whatever else is given
        Version, // the program's version, whatever else is given
    };

    QString name;  // "--to"
    QString alias; // "-h", or empty
    Kind kind = Kind::Flag;
    QString argument; // what a Value takes, as the usage text names it ("DIR")
    QString help;     // its line in the usage text's options; empty: none
    // The commands that take it; empty: every command.
    QStringList commands;

    bool takes(const QString& command) const
    {
        return commands.isEmpty() || commands.contains(command);
    }
    // "--to DIR", "--json".
    QString synopsis() const;

    // Every option, in the order the command line is checked: the first one
    // given to a command that does not take it is the one said.
    static QVector<OffloadOption> table();
    // The option of this name or alias, or nullptr.
    static const OffloadOption* find(const QVector<OffloadOption>& options, const QString& name);
};

// The options' names, as the commands ask for them.
namespace OffloadOptions {
constexpr char All[] = "--all";
constexpr char Config[] = "--config";
constexpr char Force[] = "--force";
constexpr char Help[] = "--help";
constexpr char Job[] = "--job";
constexpr char Json[] = "--json";
constexpr char Once[] = "--once";
constexpr char To[] = "--to";
constexpr char Version[] = "--version";
constexpr char Yes[] = "--yes";
} // namespace OffloadOptions
