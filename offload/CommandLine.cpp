/*
 * Sorts the arguments into options, a command and its operands in one pass, then checks that the
 * command is known and takes the options given. That check waits for the end of the pass because
 * options may stand before the command. Help, version or an error ends the pass where it is met,
 * so whichever comes first decides the result.
 */
#include "CommandLine.h"

#include "OffloadOption.h"
#include "OffloadWords.h"

CommandLine CommandLine::refused(const QString& why)
{
    CommandLine line;
    line.outcome = Result::UsageError;
    line.why = why;
    return line;
}

CommandLine CommandLine::parse(const QStringList& arguments, const QStringList& commands)
{
    const QVector<OffloadOption> options = OffloadOption::table();
    CommandLine line;
    bool optionsEnd = false;
    QStringList words;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" is a word like any other, and so is everything after "--", which lets an
        // operand start with a dash.
        if (optionsEnd || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            words << argument;
            continue;
        }
        // --name=value as --name value.
        QString name = argument;
        QString value;
        bool hasValue = false;
        const int equals = argument.indexOf(QLatin1Char('='));
        // Split at the first equals sign only: "--name=a=b" gives the value "a=b". A short option
        // is not split and is looked up whole.
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            hasValue = true;
        }
        if (name == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        const OffloadOption* option = OffloadOption::find(options, name);
        // A flag given a value, as in "--yes=1", is refused with the argument as typed.
        if (option == nullptr || (option->kind == OffloadOption::Kind::Flag && hasValue)) {
            return refused(OffloadWords::unknownOption(argument));
        }
        switch (option->kind) {
        case OffloadOption::Kind::Help:
            line.outcome = Result::Help;
            return line;
        case OffloadOption::Kind::Version:
            line.outcome = Result::Version;
            return line;
        case OffloadOption::Kind::Value:
            // The next argument is the value even if it starts with a dash; ++i keeps the loop
            // from reading it again as an option.
            if (!hasValue && i + 1 < arguments.size()) {
                value = arguments.at(++i);
                hasValue = true;
            }
            if (!hasValue || value.isEmpty()) {
                return refused(OffloadWords::needsValue(name));
            }
            // An option given twice keeps its last value, since insert() replaces the earlier one.
            line.given.insert(option->name, value);
            break;
        case OffloadOption::Kind::Flag:
            line.given.insert(option->name, QString());
            break;
        }
    }
    if (words.isEmpty()) {
        return refused(QString());
    }
    line.name = words.takeFirst();
    if (!commands.contains(line.name)) {
        return refused(OffloadWords::unknownCommand(line.name));
    }
    // The option said is the first of the table out of place, whatever
    // else is given.
    for (const OffloadOption& option : options) {
        if (line.has(option.name) && !option.takes(line.name)) {
            return refused(OffloadWords::unknownOption(option.name));
        }
    }
    line.words = words;
    return line;
}
