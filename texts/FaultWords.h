#pragma once

#include "CameraFault.h"

#include <QString>

// Why a camera request did not do its work, worded the same in the window
// and in kelpy-offload, in the language of the translator in force (context
// "MainWindow").
namespace FaultWords {

// "the camera answered with HTTP status 404", "the camera did not answer", ...
QString fault(const CameraFault& fault);
// "the camera's reply could not be read (a chunk size that cannot be read)":
// a reply that came but does not parse, the camera's fault, not a lost camera.
QString unreadable(ReplyFault fault);

} // namespace FaultWords
