/*
 * Tallies, from one reading of the card, the recordings that cannot be taken as safe. Refused
 * names, entries past capacity and recordings missing from the list each fill a slot of one array
 * indexed by LeftOut. The names the copy rule rejects are kept apart, and pending() adds both.
 */
#include "CardCensus.h"

CardCensus::CardCensus(const CameraClient::Listing& listing,
                       const QList<CopySafety::Recording>& shown, const CopySafety& safety)
    : CardCensus(listing)
{
    notSafeNames = safety.notSafe(shown);
}

CardCensus::CardCensus(const CameraClient::Listing& listing)
    : countedByCamera(listing.counted), listedByCamera(listing.listed())
{
    for (const CameraClient::RefusedName& refused : listing.refused) {
        ++leftOutCounts[int(leftOutOf(refused.why))];
    }
    // No refusal maps to PastCapacity or NotListed, so these two assignments overwrite nothing the
    // loop has counted.
    leftOutCounts[int(LeftOut::PastCapacity)] = listing.pastCapacity;
    leftOutCounts[int(LeftOut::NotListed)] = listing.notListed();
}

int CardCensus::recordings() const
{
    // 12 counted and 10 listed give 12; so do 10 counted and 12 listed.
    return qMax(countedByCamera, listedByCamera);
}

int CardCensus::leftOut() const
{
    int sum = 0;
    for (const int count : leftOutCounts) {
        sum += count;
    }
    return sum;
}

CardCensus::LeftOut CardCensus::leftOutOf(CardFileName::Refusal why)
{
    switch (why) {
    case CardFileName::Refusal::NotText:
        return LeftOut::NotText;
    case CardFileName::Refusal::TooLong:
        return LeftOut::TooLong;
    case CardFileName::Refusal::ControlCharacter:
        return LeftOut::ControlCharacter;
    case CardFileName::Refusal::None:
    case CardFileName::Refusal::Empty:
    case CardFileName::Refusal::DotName:
    case CardFileName::Refusal::Separator:
        break;
    }
    return LeftOut::NotAFileName;
}
