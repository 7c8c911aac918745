/*
 * Picks one of two translation files built into the program from the locale variables and installs
 * it application-wide.
 */
#include "OffloadLanguage.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTranslator>

namespace {
const char ChineseFile[] = ":/translation/kelpy_chinese.qm";
const char EnglishFile[] = ":/translation/kelpy_english.qm";
} // namespace

namespace OffloadLanguage {

void load(QCoreApplication& application)
{
    QByteArray language;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        language = qgetenv(name);
        // An empty variable counts as unset: LC_ALL="" with LANG=zh_CN.UTF-8 still gives Chinese.
        // With none set, English loads.
        if (!language.isEmpty()) {
            break;
        }
    }
    auto* translator = new QTranslator(&application);
    if (translator->load(language.startsWith("zh") ? ChineseFile : EnglishFile)) {
        QCoreApplication::installTranslator(translator);
    }
}

} // namespace OffloadLanguage
