#pragma once

#include "CameraFault.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "OffloadOutput.h"
#include "OffloadSettings.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// One of kelpy-offload's commands, as the command line gave it: each command
// is a class of its own over this one, which reads the settings, says the
// outcome on the standard output (or as the --json document) and ends with
// finished(exit status).
class OffloadCommand : public QObject
{
    Q_OBJECT

public:
    explicit OffloadCommand(const CommandLine& line, QObject* parent = nullptr);
    ~OffloadCommand() override;

    // Checks the operands and reads the settings; false when the command
    // cannot run, after saying why (exitStatus() then holds the status).
    bool prepare();
    int exitStatus() const { return status; }
    // Runs the command; finished() reports its exit status.
    virtual void start() = 0;

signals:
    void finished(int status);

protected:
    // Why the operands do not fit the command (a usage error), or empty.
    virtual QString operandsError() const { return QString(); }
    // Why the command line does not go with the settings read, or empty.
    virtual QString settingsError() const { return QString(); }
    // The folder given on the command line instead of the setting's, or empty.
    virtual QString folderGiven() const;
    // After the settings are read, before start().
    virtual void prepared() {}
    // --json: just before the document is made.
    virtual void documentDue() {}
    // --json: the card's figures (null here: no card read), and the
    // command's own fields, as the command ends.
    virtual void insertFigures(QJsonObject& document) const;
    virtual void insertFields(QJsonObject& document) = 0;

    // Ends the command once (a later call is ignored); with --json it
    // writes the document first.
    void end(int exitStatus);
    bool ended() const { return done; }
    // A usage error found after the card was read: said, and the end.
    void endWithUsageError(const QString& why);

    // What stopped the whole command, for the document: reason is its machine
    // value, text the sentence said; a camera's fault goes with them.
    void setFailure(const QString& reason, const QString& text);
    void setFailure(const QString& reason, const QString& text, const CameraFault& fault);

    const CommandLine line;
    OffloadOutput output;
    OffloadSettings settings;
    // --json: what ended the command as a whole (empty when nothing did).
    QJsonObject failure;

private:
    void writeJson();

    int status = ExitStatus::AllStored;
    bool done = false;
};
