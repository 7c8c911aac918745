#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// kelpy-offload's arguments taken apart by the option table: the command,
// its operands and the options given, or what is to be said instead (the
// usage text, the version, a usage error).
class CommandLine
{
public:
    enum class Result
    {
        Run,
        Help,
        Version,
        UsageError,
    };

    // arguments: the program's name left out; commands: the known commands.
    static CommandLine parse(const QStringList& arguments, const QStringList& commands);

    Result result() const { return outcome; }
    // A usage error's sentence; empty when the usage text alone is said.
    const QString& usageError() const { return why; }
    const QString& command() const { return name; }
    const QStringList& operands() const { return words; }
    bool has(const QString& option) const { return given.contains(option); }
    // The value of an option that takes one; empty when it is not given.
    QString value(const QString& option) const { return given.value(option); }

private:
    static CommandLine refused(const QString& why);

    Result outcome = Result::Run;
    QString why;
    QString name;
    QStringList words;
    // By the option's name: its value, empty for a flag.
    QMap<QString, QString> given;
};
