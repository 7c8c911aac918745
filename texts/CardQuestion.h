#pragma once

#include "CardCensus.h"
#include "CopySafety.h"

#include <QList>
#include <QString>

// The questions asked before anything on the card is deleted, the same in
// the window and in kelpy-offload (whose refusals say them), in the language
// of the translator in force (context "MainWindow"). They count by safe
// (CopySafety), and name up to five of the recordings that are not safe.
namespace CardQuestion {

// Names a question gives before it counts the rest.
constexpr int NamedNotSafe = 5;

// Where the safe copies are: "verified in 2 folders" (copies on disks of
// their own), or in folders of which oneDisk share a disk: those say so.
QString verified(int folders, bool oneDisk = false);
// The same for the folders safety counts by (and the archive, when it counts).
QString verified(const CopySafety& safety);
// Why a recording may not be safe though verified in the folders: the
// archive counts, and could not be read (its problem said); empty when it
// does not count.
QString archiveRule(const CopySafety& safety);

// "Delete the 2 selected recordings? 1 of them is not safe yet: A.MP4."
QString deleteFiles(const QList<CopySafety::Recording>& selected, const CopySafety& safety);
// The same for recordings named on a command line, where nothing is
// selected: "Delete A.MP4 from the card? It is not safe yet.", "Delete these
// 2 recordings from the card? ...".
QString deleteNamed(const QList<CopySafety::Recording>& named, const CopySafety& safety);
// "All 12 recordings are safe: verified in 2 folders. Delete all files on
// the card?" or "3 of its 12 recordings are not safe yet: A.MP4, B.MP4,
// C.MP4. Delete all files anyway?", and why each recording left out of the
// rows is not safe ("2 recordings cannot be downloaded: their names cannot be
// stored here."); card: a fresh reading of the whole card (never safe while
// anything on it is left out), safety: the rule it was counted by.
QString deleteAll(const CardCensus& card, const CopySafety& safety);
// The same for "Format the card?" and "Format anyway?".
QString format(const CardCensus& card, const CopySafety& safety);

} // namespace CardQuestion
