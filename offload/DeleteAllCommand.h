#pragma once

#include "CardWideCommand.h"

// delete-all: every recording on the card deleted by the camera.
class DeleteAllCommand : public CardWideCommand
{
    Q_OBJECT

public:
    using CardWideCommand::CardWideCommand;

protected:
    bool formats() const override { return false; }
    QString questionOf(const CardCensus& card) const override;
    void send() override;
};
