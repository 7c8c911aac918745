#pragma once

#include "OffloadCommand.h"

#include <QJsonArray>

// archive: every dive folder under the folder given (else the download
// folder) pushed to archive/remote through rclone, checked there and
// recorded in the remote folder's own history; no camera. Exits 0 only when
// every file verified here is checked there.
class ArchiveCommand : public OffloadCommand
{
    Q_OBJECT

public:
    using OffloadCommand::OffloadCommand;

    void start() override;

protected:
    QString operandsError() const override;
    // archive's folder, as --to takes it.
    QString folderGiven() const override;
    QString settingsError() const override;
    void insertFields(QJsonObject& document) override;

private:
    QString remote;
    QJsonArray filesJson;
    QJsonArray problemsJson;
};
