/*
 * Supplies the question and the camera request for CardWideCommand's checked sequence.
 */
#include "DeleteAllCommand.h"

#include "CardQuestion.h"

QString DeleteAllCommand::questionOf(const CardCensus& card) const
{
    return CardQuestion::deleteAll(card, *safety);
}

void DeleteAllCommand::send()
{
    client->deleteAll();
}
