#pragma once

#include <QString>

// What kelpy-offload says about itself: the usage text, its version, and why
// a command line or a settings file cannot be run.
namespace OffloadHelp {

// The whole usage text, from the command and option tables, ending with a
// newline.
QString usage();
// "kelpy-offload 1.2.3".
QString version();
// On stderr: "kelpy-offload: why" (unless why is empty), then the usage text.
void usageError(const QString& why);
// On stderr: "kelpy-offload: why", without the usage text.
void error(const QString& why);

} // namespace OffloadHelp
