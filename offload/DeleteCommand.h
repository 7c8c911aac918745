#pragma once

#include "CardCommand.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

// delete: the named recordings removed from the card, with --yes; without it
// the window's question is said and nothing is sent.
class DeleteCommand : public CardCommand
{
    Q_OBJECT

public:
    using CardCommand::CardCommand;

protected:
    QString operandsError() const override;
    void cardReady() override;
    void insertFields(QJsonObject& document) override;

private:
    void deleteEnded();
    QJsonArray filesJson() const;

    // The question a missing --yes answered.
    QString question;
    // The names sent (and their listing indices), the ones deleted and what
    // failed, by their place among the names sent.
    QList<int> deleteIndices;
    QStringList deleteNames;
    QSet<int> deletedAt;
    QMap<int, CameraFault> faultAt;
    QStringList failedNames;
    QList<CameraFault> failures;
};
