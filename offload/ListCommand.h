#pragma once

#include "CardCommand.h"

// list: the card's recordings, and whether each is downloaded, as a table
// by the terminal's columns.
class ListCommand : public CardCommand
{
    Q_OBJECT

public:
    using CardCommand::CardCommand;

protected:
    QString operandsError() const override;
    void cardReady() override;
    void insertFields(QJsonObject& document) override;

private:
    void printList();
};
