/*
 * Puts a gate in front of a request that changes the whole card. Normally cardReady() words the
 * question from the census, refuses without --yes, then refuses a card that is not safe, and only
 * after that calls changeCard(). With both --yes and --force, startUnread() goes there directly.
 * Subclasses supply the question, the wording and the request itself.
 */
#include "CardWideCommand.h"

#include "CardWords.h"
#include "OffloadJson.h"
#include "OffloadOption.h"
#include "OffloadWords.h"

#include <QJsonArray>

QString CardWideCommand::operandsError() const
{
    return line.operands().isEmpty() ? QString()
                                     : OffloadWords::unexpectedArgument(line.operands().first());
}

bool CardWideCommand::readsCard() const
{
    // --force: nothing to check, so the card is not read first.
    return !(line.has(OffloadOptions::Yes) && line.has(OffloadOptions::Force));
}

void CardWideCommand::startUnread()
{
    changeCard();
}

void CardWideCommand::cardReady()
{
    const CardCensus card = census();
    question = questionOf(card);
    // Tested before safety, so a card that is also not safe still ends with withoutYes. --force
    // alone comes here too, since readsCard() skips the reading only when both options are given.
    if (!line.has(OffloadOptions::Yes)) {
        setFailure(QStringLiteral("withoutYes"), OffloadWords::refusedWithoutYes());
        output.err(question);
        output.err(OffloadWords::refusedWithoutYes());
        end(ExitStatus::NotStored);
        return;
    }
    if (!card.safe()) {
        setFailure(QStringLiteral("notSafe"), OffloadWords::refusedNotSafe());
        output.err(question);
        output.err(OffloadWords::refusedNotSafe());
        end(ExitStatus::NotSafe);
        return;
    }
    changeCard();
}

void CardWideCommand::changeCard()
{
    // Connected before send(), so the answer has its handler by the time the request goes out.
    connect(client, &CameraClient::cardWideDone, this, [this](const CameraFault& fault) {
        const QString text = CardWords::cardWideOutcome(formats(), fault);
        if (fault.ok()) {
            cardChanged = true;
            output.out(text);
            end(ExitStatus::AllStored);
        } else {
            setFailure(QStringLiteral("notDone"), text, fault);
            output.err(text);
            end(fault.noAnswer() ? ExitStatus::NoAnswer : ExitStatus::NotStored);
        }
    });
    send();
}

void CardWideCommand::insertFields(QJsonObject& document)
{
    document.insert("question", OffloadJson::textOrNull(question));
    QJsonArray files;
    if (cardWasRead) {
        // One answer covers the card, so every row gets the same result. After an unread run files
        // stays empty, even when the request succeeded.
        for (int i = 0; i < reading.listing.names.size(); ++i) {
            files.append(changedJson(i, cardChanged));
        }
    }
    document.insert("files", files);
}
