/*
 * Puts the outcome of the command run after an offload into translated sentences. end() picks one
 * sentence by how the command ended; outcome() puts it first and adds the last lines of output, if
 * any, indented under a head.
 */
#include "AfterCommandWords.h"

#include <QCoreApplication>

namespace {
// The window's translation context, which both front ends load.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The limit is kept in milliseconds but told in seconds: 90000 is shown as 90.
constexpr int MsPerSecond = 1000;
// Each line of output under the head, set off from the sentences.
const char LineIndent[] = "  ";
} // namespace

namespace AfterCommandWords {

QString end(const AfterCommand::Outcome& outcome)
{
    const QString& program = outcome.program;
    switch (outcome.end) {
    case AfterCommand::End::Exited:
        return tr("The command after the offload, %1, ended with status %2.")
            .arg(program)
            .arg(outcome.exitCode);
    case AfterCommand::End::Crashed:
        // For a crash, exitCode holds the signal's number, not an exit status.
        return tr("The command after the offload, %1, was ended by signal %2.")
            .arg(program)
            .arg(outcome.exitCode);
    case AfterCommand::End::TimedOut:
        // One literal, as the translation table finds it.
        // clang-format off
        return tr("The command after the offload, %1, ran past its limit of %2 s and was ended.").arg(program).arg(outcome.limitMs / MsPerSecond);
        // clang-format on
    case AfterCommand::End::Stopped:
        return tr("The command after the offload, %1, was stopped.").arg(program);
    case AfterCommand::End::NotStarted:
        // Goes on to the return after the switch, which also gives a value without a case a
        // sentence.
        break;
    }
    // Both texts go in with one arg() call, so a "%1" inside the error stays as it is.
    return tr("The command after the offload, %1, could not be started: %2")
        .arg(program, outcome.error);
}

QStringList outcome(const AfterCommand::Outcome& outcome)
{
    QStringList lines{end(outcome)};
    // Without output the head is left out too.
    if (!outcome.lastLines.isEmpty()) {
        lines << lastLinesHead();
        for (const QString& line : outcome.lastLines) {
            lines << QLatin1String(LineIndent) + line;
        }
    }
    return lines;
}

QString running(const QString& program)
{
    return tr("The command after the offload, %1, is running.").arg(program);
}

QString notRun()
{
    return tr("The command after the offload is not run: not every recording of the card is safe.");
}

QString lastLinesHead()
{
    return tr("Its last lines of output:");
}

} // namespace AfterCommandWords
