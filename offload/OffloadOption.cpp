#include "OffloadOption.h"

#include <QCoreApplication>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// An option on when given, for these commands (none: every one).
OffloadOption flag(const char* name, const QString& help, const QStringList& commands = {})
{
    OffloadOption option;
    option.name = QString::fromLatin1(name);
    option.help = help;
    option.commands = commands;
    return option;
}

OffloadOption value(const char* name, const char* argument, const QString& help,
                    const QStringList& commands = {})
{
    OffloadOption option = flag(name, help, commands);
    option.kind = OffloadOption::Kind::Value;
    option.argument = QString::fromLatin1(argument);
    return option;
}

// An option that says something in place of the command.
OffloadOption said(const char* name, OffloadOption::Kind kind, const QString& help,
                   const char* alias = "")
{
    OffloadOption option = flag(name, help);
    option.kind = kind;
    option.alias = QString::fromLatin1(alias);
    return option;
}
} // namespace

QString OffloadOption::synopsis() const
{
    return argument.isEmpty() ? name : name + QLatin1Char(' ') + argument;
}

QVector<OffloadOption> OffloadOption::table()
{
    using namespace OffloadOptions;
    const QString download = QStringLiteral("download");
    const QString deleteNamed = QStringLiteral("delete");
    const QString deleteAll = QStringLiteral("delete-all");
    const QString format = QStringLiteral("format");
    const QString watch = QStringLiteral("watch");
    // watch runs card after card: no one document to end with.
    const QStringList oneDocument = {QStringLiteral("list"),
                                     download,
                                     deleteNamed,
                                     deleteAll,
                                     format,
                                     QStringLiteral("verify"),
                                     QStringLiteral("archive")};
    // --to belongs to every command: the folder the safe rule reads is the
    // one the download stored into.
    return {
        flag(All, QString(), {download}),
        flag(Yes, QString(), {deleteNamed, deleteAll, format}),
        flag(Force, tr("with --yes: also while a recording is not safe yet"), {deleteAll, format}),
        value(Config, "FILE", tr("read the settings from FILE")),
        said(Help, Kind::Help, tr("show this text"), "-h"),
        value(Job, "CODE", tr("the job code of the dive folder's name ({job})"), {download}),
        flag(Json, tr("one JSON document on stdout in place of the lines"), oneDocument),
        flag(Once, tr("with watch: end after one card"), {watch}),
        value(To, "DIR", tr("the download folder: DIR instead of the settings' one")),
        said(Version, Kind::Version, tr("show the version")),
    };
}

const OffloadOption* OffloadOption::find(const QVector<OffloadOption>& options, const QString& name)
{
    for (const OffloadOption& option : options) {
        if (option.name == name || (!option.alias.isEmpty() && option.alias == name)) {
            return &option;
        }
    }
    return nullptr;
}
