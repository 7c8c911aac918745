#pragma once

#include "CardWideCommand.h"

// format: the card formatted by the camera.
class FormatCommand : public CardWideCommand
{
    Q_OBJECT

public:
    using CardWideCommand::CardWideCommand;

protected:
    bool formats() const override { return true; }
    QString questionOf(const CardCensus& card) const override;
    void send() override;
};
