#pragma once

#include "AfterCommand.h"

#include <QString>
#include <QStringList>

// What the window's details list and kelpy-offload say of the command run
// after a safe offload, in the language of the translator in force (context
// "MainWindow").
namespace AfterCommandWords {

// How it ended, then its last lines of output under a line that says so.
QStringList outcome(const AfterCommand::Outcome& outcome);
// How it ended, in one sentence.
QString end(const AfterCommand::Outcome& outcome);
QString running(const QString& program);
// A batch that left something of the card not safe runs no command.
QString notRun();
// Before the last lines of output.
QString lastLinesHead();

} // namespace AfterCommandWords
