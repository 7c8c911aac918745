#pragma once

// kelpy-offload's exit statuses. When SIGINT or SIGTERM stopped it: 130 or
// 143 (StopSignals::exitStatus).
namespace ExitStatus {

constexpr int AllStored = 0;  // everything asked for is done
constexpr int NotStored = 1;  // some file failed or was cancelled, or nothing was done
constexpr int UsageError = 2; // the command line is wrong
constexpr int NoAnswer = 3;   // the camera did not answer
constexpr int NotSafe = 4;    // delete-all or format refused: a recording is not safe
constexpr int NoManifest = 5; // verify: the folder has no readable manifest

} // namespace ExitStatus
