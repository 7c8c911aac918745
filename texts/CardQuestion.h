#pragma once

#include <QString>

// The questions asked before anything on the card is deleted, the same in
// the window and in kelpy-offload (whose refusal without --yes says them),
// in the language of the translator in force (context "MainWindow").
namespace CardQuestion {

// "Delete the 2 selected recordings? 1 of them is not downloaded yet."
QString deleteFiles(int count, int notDownloaded);
// "Delete all files on the card? 3 of its 4 recordings are not downloaded
// yet."; listed: whether the card's recordings are known at all.
QString deleteAll(bool listed, int count, int notDownloaded);
// "Format the card? ..." with the same second sentence.
QString format(bool listed, int count, int notDownloaded);

} // namespace CardQuestion
