/*
 * Words the question from the census and safety, then sends the format.
 */
#include "FormatCommand.h"

#include "CardQuestion.h"

QString FormatCommand::questionOf(const CardCensus& card) const
{
    return CardQuestion::format(card, *safety);
}

void FormatCommand::send()
{
    client->format();
}
