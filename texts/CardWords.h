#pragma once

#include "CameraFault.h"
#include "CardCensus.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a browse, a delete run, a delete all and a format came to, worded the
// same in the window and in kelpy-offload, in the language of the translator
// in force (context "MainWindow").
namespace CardWords {

// The recordings a listing left out because their names are not text, or
// empty for none.
QString unlisted(int count);
// A sentence per reason the card's recordings are left out of the rows
// (names refused, past the list's capacity), or empty for none.
QString refused(const CardCensus& card);
// The same, then the recordings the camera counts and does not list.
QString leftOut(const CardCensus& card);
// "The card was not read: ...".
QString cardNotRead(const CameraFault& fault);
// A delete run's outcome: how many of total were deleted, and each failure
// (five named, then how many more).
QString deleteOutcome(int total, const QStringList& failedNames,
                      const QList<CameraFault>& failures);
// Delete all or format: done, or not and why.
QString cardWideOutcome(bool format, const CameraFault& fault);

} // namespace CardWords
