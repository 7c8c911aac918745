#include "StatusReporter.h"

#include <QColor>
#include <QPalette>
#include <QStatusBar>
#include <QWidget>

namespace {
// A text that reports a failure stands out in this colour.
const char AlertColour[] = "red";
} // namespace

StatusReporter::StatusReporter(QStatusBar* bar, QWidget* colours) : bar(bar), colours(colours) {}

void StatusReporter::show(const Text& next, bool nextAlert)
{
    text = next;
    alert = nextAlert;
    retranslate();
}

void StatusReporter::clear()
{
    text = nullptr;
    alert = false;
    bar->clearMessage();
}

void StatusReporter::retranslate()
{
    if (!text) {
        return;
    }
    QPalette palette = bar->palette();
    palette.setColor(QPalette::WindowText,
                     alert ? QColor(AlertColour) : colours->palette().color(QPalette::WindowText));
    bar->setPalette(palette);
    bar->showMessage(text());
}
