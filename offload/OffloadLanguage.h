#pragma once

class QCoreApplication;

namespace OffloadLanguage {

// Loads the translation for the environment's language (LC_ALL, else
// LC_MESSAGES, else LANG: Chinese when it starts with "zh").
void load(QCoreApplication& application);

} // namespace OffloadLanguage
