#include "OffloadHelp.h"

#include "OffloadCommands.h"
#include "OffloadOption.h"
#include "OffloadOutput.h"

#include <QCoreApplication>

#include <algorithm>

#ifndef KELPY_VERSION
#define KELPY_VERSION "unknown"
#endif

namespace {
const char ProgramName[] = "kelpy-offload";
// Where the usage text's descriptions start.
constexpr int SynopsisWidth = 50;
// Between a synopsis longer than that and its description.
constexpr int MinGap = 2;

// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString usageLine(const QString& synopsis, const QString& description)
{
    return QLatin1String("  ") +
           synopsis.leftJustified(qMax(SynopsisWidth, int(synopsis.size()) + MinGap)) +
           description + QLatin1Char('\n');
}
} // namespace

namespace OffloadHelp {

QString usage()
{
    QString text = tr("Usage:") + QLatin1String(" kelpy-offload [--config FILE] COMMAND\n\n");
    text += tr("Commands:") + QLatin1Char('\n');
    for (const OffloadCommands::Entry& command : OffloadCommands::table()) {
        text += usageLine(command.synopsis, command.description);
    }
    text += QLatin1Char('\n') + tr("Options:") + QLatin1Char('\n');
    // By name; an option without a line of its own is in its commands' synopses.
    QVector<OffloadOption> options = OffloadOption::table();
    std::sort(options.begin(), options.end(),
              [](const OffloadOption& a, const OffloadOption& b) { return a.name < b.name; });
    for (const OffloadOption& option : options) {
        if (!option.help.isEmpty()) {
            text += usageLine(option.synopsis(), option.help);
        }
    }
    // One literal, as the translation table finds it.
    // clang-format off
    const QString exits =
        tr("Exit status: 0 all stored, 1 some file not stored, 2 usage error, 3 camera silent, 4 not safe.");
    const QString verifyExits =
        tr("Exit status of verify: 0 every file matches, 1 some file does not, 5 no readable manifest.");
    const QString stopExits =
        tr("Exit status when stopped by a signal: 130 for SIGINT, 143 for SIGTERM.");
    // clang-format on
    text += QLatin1Char('\n') + exits + QLatin1Char('\n') + verifyExits + QLatin1Char('\n') +
            stopExits + QLatin1Char('\n');
    return text;
}

QString version()
{
    return QString::fromLatin1("%1 %2").arg(ProgramName, KELPY_VERSION);
}

void usageError(const QString& why)
{
    if (!why.isEmpty()) {
        error(why);
    }
    OffloadOutput::writeLine(stderr, usage());
}

void error(const QString& why)
{
    OffloadOutput::writeLine(stderr, QString::fromLatin1("%1: %2").arg(ProgramName, why));
}

} // namespace OffloadHelp
