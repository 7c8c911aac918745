#include "OffloadCommand.h"
#include "OffloadCommands.h"
#include "OffloadLanguage.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

// kelpy-offload: the card's recordings from a terminal or a script.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The libraries' debug lines are for a developer; stderr is the user's.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    OffloadLanguage::load(application);
    int status = 0;
    const std::unique_ptr<OffloadCommand> command =
        OffloadCommands::make(QCoreApplication::arguments().mid(1), status);
    if (!command) {
        return status;
    }
    QObject::connect(command.get(), &OffloadCommand::finished, &application,
                     &QCoreApplication::exit, Qt::QueuedConnection);
    command->start();
    return QCoreApplication::exec();
}
