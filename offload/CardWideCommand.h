#pragma once

#include "CardCommand.h"

// A command on the whole card (delete-all, format): the window's question,
// asked of what the card holds now. Without --yes it is the refusal; with
// --yes it still refuses while a recording is not safe, unless --force is
// given too, which sends the request without reading the card (a card whose
// listing fails can still be formatted).
class CardWideCommand : public CardCommand
{
    Q_OBJECT

public:
    using CardCommand::CardCommand;

protected:
    // True for format, whose outcome is worded as a format.
    virtual bool formats() const = 0;
    virtual QString questionOf(const CardCensus& card) const = 0;
    // Sends the request to the camera.
    virtual void send() = 0;

    QString operandsError() const override;
    bool readsCard() const override;
    void startUnread() override;
    // The question says what the rows leave out itself.
    bool saysLeftOut() const override { return false; }
    void cardReady() override;
    void insertFields(QJsonObject& document) override;

private:
    void changeCard();

    // The question asked, for the document.
    QString question;
    // The camera said it was done.
    bool cardChanged = false;
};
