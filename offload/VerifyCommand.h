#pragma once

#include "OffloadCommand.h"

#include <QJsonArray>
#include <QStringList>

// verify: reads every file of each folder's manifest again: the folder
// given, else every folder the copies go to; no camera, no writing.
class VerifyCommand : public OffloadCommand
{
    Q_OBJECT

public:
    using OffloadCommand::OffloadCommand;

    void start() override;

protected:
    QString operandsError() const override;
    // verify's folder, as --to takes it.
    QString folderGiven() const override;
    void insertFields(QJsonObject& document) override;

private:
    // One folder's check; its exit status.
    int verifyFolder(const QString& folder);

    // The folders checked, each one's manifest, its checks and unrecorded files.
    QStringList verifiedFolders;
    QJsonArray manifestsJson;
    QJsonArray checksJson;
    QJsonArray unrecordedJson;
};
