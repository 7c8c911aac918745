#include "StatusReporter.h"

#include <QChildEvent>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QPalette>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

namespace {
// A text that reports a failure stands out in this colour.
const char AlertColour[] = "red";
// Where QStatusBar draws its text: this far from its left edge, and this far
// from its right edge, the size grip or the first widget at its right.
constexpr int TextLeftPx = 6;
constexpr int TextRightPx = 12;
constexpr int TextGapPx = 2;

bool isGrip(const QWidget* widget)
{
    return qobject_cast<const QSizeGrip*>(widget) != nullptr;
}
} // namespace

StatusReporter::StatusReporter(QStatusBar* statusBar, QWidget* textColours)
    : bar(statusBar), colours(textColours), refit(new QTimer(this))
{
    // After the change that moved things, once the text that goes with it
    // is up: a text on its way out is never shown fitted anew.
    refit->setSingleShot(true);
    refit->setInterval(0);
    connect(refit, &QTimer::timeout, this, &StatusReporter::fit);
    bar->installEventFilter(this);
}

void StatusReporter::show(const Text& next, bool nextAlert)
{
    text = next;
    lead = nullptr;
    alert = nextAlert;
    setSummary(false);
    retranslate();
}

void StatusReporter::showSummary(const Text& next, bool nextAlert, const Text& nextLead)
{
    text = next;
    lead = nextLead;
    alert = nextAlert;
    // Up before the text is fitted: the Details button beside it takes room.
    setSummary(true);
    retranslate();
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

int StatusReporter::room(int margin) const
{
    int width = bar->width() - margin;
    const int spacing = bar->layout() != nullptr ? bar->layout()->spacing() : 0;
    for (QWidget* widget : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget->isVisibleTo(bar) && !isGrip(widget)) {
            width -= qMin(widget->sizeHint().width(), widget->maximumWidth()) + spacing;
        }
    }
    return width;
}

int StatusReporter::textWidth() const
{
    // The widgets beside the text where they are now, not where a pending
    // layout would put them.
    if (bar->layout() != nullptr) {
        bar->layout()->activate();
    }
    int right = bar->width() - TextRightPx;
    for (QWidget* widget : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget->isVisible()) {
            right = qMin(right, isGrip(widget) ? widget->x() : widget->x() - TextGapPx);
        }
    }
    return right - TextLeftPx;
}

void StatusReporter::clear()
{
    text = nullptr;
    lead = nullptr;
    alert = false;
    whole.clear();
    kept.clear();
    setSummary(false);
    bar->clearMessage();
    bar->setToolTip(QString());
}

void StatusReporter::retranslate()
{
    if (!text) {
        return;
    }
    const QColor normal = colours->palette().color(QPalette::WindowText);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::WindowText, alert ? QColor(AlertColour) : normal);
    bar->setPalette(palette);
    // The widgets beside the text keep their own colour: the red is the
    // text's (the folder display says in red, by its style, what it means by
    // red).
    for (QWidget* widget : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!widget->styleSheet().isEmpty()) {
            continue;
        }
        QPalette own = widget->palette();
        own.setColor(QPalette::WindowText, normal);
        widget->setPalette(own);
    }
    whole = text();
    kept = lead ? lead() : QString();
    if (!whole.startsWith(kept)) {
        kept.clear();
    }
    // The whole text, also where the bar is too narrow to show it.
    bar->setToolTip(whole);
    fit();
}

void StatusReporter::fit()
{
    if (!text || fitting) {
        return;
    }
    fitting = true;
    const QFontMetrics metrics = bar->fontMetrics();
    const int width = textWidth();
    QString shown = whole;
    // A bar not on screen has no width yet: it is fitted once shown.
    if (bar->isVisible() && metrics.horizontalAdvance(whole) > width) {
        // The lead stays whole however narrow the bar; the rest gives way.
        const QString rest = whole.mid(kept.size());
        const int restWidth = qMax(0, width - metrics.horizontalAdvance(kept));
        shown = kept + metrics.elidedText(rest, Qt::ElideRight, restWidth);
    }
    bar->showMessage(shown);
    fitting = false;
}

bool StatusReporter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == bar) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                child->installEventFilter(this);
            }
        }
        break;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        refit->start();
        break;
    default:
        break;
    }
    return false;
}
