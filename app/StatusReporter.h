#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QEvent;
class QStatusBar;
class QTimer;
class QWidget;

// The status bar's one text: what the window is doing or what the last action
// came to. It keeps the function that builds the text, not the text, so that
// a language switch words it again; with alert the text is shown in red:
// something failed. A text wider than the bar's room ends in "…", its lead
// (a summary's verdict) kept whole; the whole text is the bar's tooltip.
class StatusReporter : public QObject
{
    Q_OBJECT

public:
    using Text = std::function<QString()>;

    // bar shows the text; colours is the widget whose text colour a text
    // without alert takes.
    StatusReporter(QStatusBar* bar, QWidget* colours);

    void show(const Text& text, bool alert = false);
    // A batch's summary: it stays until the next text shown with show(),
    // the answer to the next action. lead gives the start of the text that
    // is never cut (the verdict).
    void showSummary(const Text& text, bool alert = false, const Text& lead = nullptr);
    // A text nobody asked for (the link coming and going): shown unless a
    // summary is up.
    void showUnlessSummary(const Text& text, bool alert = false);
    bool summaryUp() const { return summary; }
    void clear();
    // The width the text has: the bar's, less the widgets shown at its
    // right (the Details button, the folder display) and margin.
    int room(int margin) const;
    // The width the bar draws its text in, as laid out now.
    int textWidth() const;
    // Words the text again, in the language now in force.
    void retranslate();
    // Called with true when a summary goes up, with false when another text
    // replaces it.
    std::function<void(bool)> summaryChanged;

protected:
    // The text is fitted again whenever the bar or a widget beside the text
    // changes its size or place.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSummary(bool up);
    // Shows the worded text, elided to the room it has now.
    void fit();

    QStatusBar* bar;
    QWidget* colours;
    Text text;
    Text lead;
    bool alert = false;
    bool summary = false;
    // The text and its lead as last worded.
    QString whole;
    QString kept;
    bool fitting = false;
    QTimer* refit = nullptr;
};
