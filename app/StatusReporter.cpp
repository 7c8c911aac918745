/*
 * Keeps the current text as a function with its alert flag, and retranslate() is the one place
 * that puts it on the bar. The summary flag holds back texts from showUnlessSummary() until show()
 * or clear() lowers it.
 */
#include "StatusReporter.h"

#include <QColor>
#include <QLayout>
#include <QPalette>
#include <QSizeGrip>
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
    setSummary(false);
    retranslate();
}

void StatusReporter::showSummary(const Text& next, bool nextAlert)
{
    text = next;
    alert = nextAlert;
    retranslate();
    setSummary(true);
}

void StatusReporter::setSummary(bool up)
{
    const bool changed = up != summary;
    summary = up;
    // Called only when the flag flips, so a second summary in a row is silent. An empty
    // std::function would throw if called.
    if (changed && summaryChanged) {
        summaryChanged(up);
    }
}

void StatusReporter::showUnlessSummary(const Text& next, bool nextAlert)
{
    if (!summary) {
        show(next, nextAlert);
    }
}

// With a bar of 800, a margin of 10, a spacing of 6 and one button that hints 120 but is limited
// to 80, the result is 800 - 10 - 86 = 704.
int StatusReporter::room(int margin) const
{
    int width = bar->width() - margin;
    const int spacing = bar->layout() != nullptr ? bar->layout()->spacing() : 0;
    for (QWidget* widget : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget->isVisibleTo(bar) && qobject_cast<QSizeGrip*>(widget) == nullptr) {
            width -= qMin(widget->sizeHint().width(), widget->maximumWidth()) + spacing;
        }
    }
    return width;
}

void StatusReporter::clear()
{
    // Emptied so that a later retranslate() returns early and does not bring the old text back.
    text = nullptr;
    alert = false;
    setSummary(false);
    bar->clearMessage();
    bar->setToolTip(QString());
}

void StatusReporter::retranslate()
{
    if (!text) {
        return;
    }
    QPalette palette = bar->palette();
    // The normal colour comes from the other widget because the bar's own palette may still hold
    // the red of an earlier alert.
    palette.setColor(QPalette::WindowText,
                     alert ? QColor(AlertColour) : colours->palette().color(QPalette::WindowText));
    bar->setPalette(palette);
    // The whole text, also where the bar is too narrow to show it.
    const QString shown = text();
    bar->showMessage(shown);
    bar->setToolTip(shown);
}
