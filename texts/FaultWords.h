#pragma once

#include "CameraFault.h"

#include <QString>

// Why a camera request did not do its work, worded the same in the window
// and in kelpy-offload, in the language of the translator in force (context
// "MainWindow").
namespace FaultWords {

// "the camera answered with HTTP status 404", "the camera did not answer", ...
QString fault(const CameraFault& fault);

} // namespace FaultWords
