/*
 * Carries a command from its checked command line to its one end. prepare() must succeed before
 * start(); after that a subclass works until it calls end(), which writes the --json document if
 * asked for and emits finished(). Whatever stopped the command has to be put in failure with
 * setFailure() before end(), since the document is built there.
 */
#include "OffloadCommand.h"

#include "OffloadHelp.h"
#include "OffloadJson.h"
#include "OffloadOption.h"

#include <QJsonArray>

OffloadCommand::OffloadCommand(const CommandLine& line, QObject* parent)
    : QObject(parent), line(line), output(line.has(OffloadOptions::Json))
{
}

OffloadCommand::~OffloadCommand() = default;

bool OffloadCommand::prepare()
{
    const QString why = operandsError();
    if (!why.isEmpty()) {
        OffloadHelp::usageError(why);
        status = ExitStatus::UsageError;
        return false;
    }
    if (!settings.load(line.value(OffloadOptions::Config), folderGiven())) {
        status = ExitStatus::UsageError;
        return false;
    }
    // Asked only now because the answer may depend on the settings just loaded, unlike
    // operandsError().
    const QString late = settingsError();
    if (!late.isEmpty()) {
        OffloadHelp::usageError(late);
        status = ExitStatus::UsageError;
        return false;
    }
    prepared();
    return true;
}

QString OffloadCommand::folderGiven() const
{
    return line.value(OffloadOptions::To);
}

void OffloadCommand::insertFigures(QJsonObject& document) const
{
    OffloadJson::insertNoFigures(document);
}

void OffloadCommand::end(int exitStatus)
{
    if (done) {
        return;
    }
    // Set before anything else, so an end() reached again from the document hooks or from a slot
    // on finished() does nothing.
    done = true;
    output.clearProgress();
    // writeJson() puts this status in the document, so it is stored first.
    status = exitStatus;
    if (output.json()) {
        writeJson();
    }
    emit finished(status);
}

void OffloadCommand::endWithUsageError(const QString& why)
{
    OffloadHelp::usageError(why);
    end(ExitStatus::UsageError);
}

void OffloadCommand::writeJson()
{
    // Runs before failure and the other fields are read, so what it changes still reaches the
    // document.
    documentDue();
    QJsonObject document;
    document.insert("command", line.command());
    document.insert("status", status);
    document.insert("folder", settings.folder);
    document.insert("folders", QJsonArray::fromStringList(settings.copyFolders));
    document.insert("backups", OffloadJson::backups(settings.found));
    insertFigures(document);
    document.insert("failure", failure.isEmpty() ? QJsonValue() : QJsonValue(failure));
    // Comes last: a key the command inserts here replaces a common one of the same name.
    insertFields(document);
    output.document(document);
}

void OffloadCommand::setFailure(const QString& reason, const QString& text)
{
    // Every key in every failure, null where it does not apply.
    failure = QJsonObject();
    failure.insert("reason", reason);
    failure.insert("reasonText", OffloadJson::textOrNull(text));
    failure.insert("fault", QJsonValue());
    failure.insert("httpStatus", QJsonValue());
    failure.insert("signal", QJsonValue());
}

void OffloadCommand::setFailure(const QString& reason, const QString& text,
                                const CameraFault& fault)
{
    setFailure(reason, text);
    failure.insert("fault", OffloadJson::faultName(fault.kind));
    // An ErrorStatus fault with status 404 gives 404; every other kind gives null.
    failure.insert("httpStatus", fault.kind == CameraFault::ErrorStatus ? QJsonValue(fault.status)
                                                                        : QJsonValue());
}
