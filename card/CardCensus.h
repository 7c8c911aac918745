#pragma once

#include "CameraClient.h"
#include "CopySafety.h"

#include <QList>
#include <QStringList>

// What a card-wide question (Delete All, Format) is about: the whole card,
// not the rows shown. The camera's count, every name its list holds, shown or
// refused, and the recordings the count has that the list does not. A
// recording that is not shown can never be matched to a copy, so it is never
// safe. Both front ends ask, and kelpy-offload refuses, by this value alone.
class CardCensus
{
public:
    // Why a recording on the card cannot be downloaded or matched at all.
    enum class LeftOut
    {
        NotText,          // its name is not UTF-8 text
        TooLong,          // its name is longer than CardFileName::MaxLength
        ControlCharacter, // its name holds a control character
        NotAFileName,     // ".", "..", or a name holding "/" or "\\"
        PastCapacity,     // listed past CameraClient::ListCapacity
        NotListed,        // counted by the camera, not in its list
    };
    static constexpr int LeftOutKinds = int(LeftOut::NotListed) + 1;

    // listing: a fresh reading of the card; shown: its names, in order, with
    // the camera's sizes (the rows); safety: the rule the copies count by.
    CardCensus(const CameraClient::Listing& listing, const QList<CopySafety::Recording>& shown,
               const CopySafety& safety);
    // What the listing leaves out alone, no shown recording checked.
    explicit CardCensus(const CameraClient::Listing& listing);

    // The camera's count, and every name its list holds.
    int counted() const { return countedByCamera; }
    int listed() const { return listedByCamera; }
    // The recordings on the card: as many as counted, or listed when the
    // list holds more.
    int recordings() const;
    // The shown recordings that are not safe, in their order.
    const QStringList& notSafe() const { return notSafeNames; }
    // The recordings left out for that reason, and for any.
    int leftOut(LeftOut why) const { return leftOutCounts[int(why)]; }
    int leftOut() const;
    // Every recording that is not safe: those shown and those left out.
    int pending() const { return int(notSafeNames.size()) + leftOut(); }
    // True only when nothing on the card is left out or unsafe.
    bool safe() const { return pending() == 0; }

    static LeftOut leftOutOf(CardFileName::Refusal why);

private:
    int countedByCamera = 0;
    int listedByCamera = 0;
    QStringList notSafeNames;
    int leftOutCounts[LeftOutKinds] = {};
};
