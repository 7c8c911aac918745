#pragma once

#include "BatchOutcome.h"

class QObject;

// A download batch waiting for its camera: a transfer lost it, and the
// batch asks until it answers or the wait limit passes.
struct BatchWait
{
    // Asking, with no transfer running: the file that lost the camera is
    // next again, and lostOutcome is how that transfer ended.
    bool probing = false;
    // What waitingChanged() said last.
    bool shown = false;
    BatchOutcome lostOutcome;
    // The thread whose transfer lost the camera, until its outcome is in.
    QObject* lostThread = nullptr;
    // Some probe found no camera since the transfer lost it.
    bool cameraWasAway = false;
    // Tries of the file going on after answers that came at once.
    int answeredRetries = 0;
    int retriedIndex = -1;
};
