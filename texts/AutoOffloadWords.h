#pragma once

#include <QString>

// What the offload that starts by itself says, in the window and in
// kelpy-offload watch alike (context "MainWindow").
namespace AutoOffloadWords {

// "Offloading 12 recordings that are not safe yet".
QString offloading(int count);
// The card read, and every recording on it already safe.
QString nothingToOffload();
// The desktop notification's title at a batch's end.
QString finished(bool cancelled);
// watch: "Waiting for the camera at 127.0.0.1:80…".
QString waitingForCamera(const QString& host);
// watch, after a card: what it waits for next.
QString waitingForNextCard();

} // namespace AutoOffloadWords
