#include "OffloadCommand.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

// kelpy-offload: the card's recordings from a terminal or a script.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The libraries' debug lines are for a developer; stderr is the user's.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    OffloadCommand::loadLanguage(application);
    OffloadCommand command;
    if (!command.parse(QCoreApplication::arguments().mid(1))) {
        return command.exitStatus();
    }
    QObject::connect(&command, &OffloadCommand::finished, &application, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    command.start();
    return QCoreApplication::exec();
}
