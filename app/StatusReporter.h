#pragma once

#include <functional>

#include <QString>

class QStatusBar;
class QWidget;

// The status bar's one text: what the window is doing or what the last action
// came to. It keeps the function that builds the text, not the text, so that
// a language switch words it again; with alert the text is shown in red:
// something failed.
class StatusReporter
{
public:
    using Text = std::function<QString()>;

    // bar shows the text; colours is the widget whose text colour a text
    // without alert takes.
    StatusReporter(QStatusBar* bar, QWidget* colours);

    void show(const Text& text, bool alert = false);
    // A batch's summary: it stays until the next text shown with show(),
    // the answer to the next action.
    void showSummary(const Text& text, bool alert = false);
    // A text nobody asked for (the link coming and going): shown unless a
    // summary is up.
    void showUnlessSummary(const Text& text, bool alert = false);
    void clear();
    // The width the text has: the bar's, less the widgets shown at its
    // right (the Details button, the folder display) and margin.
    int room(int margin) const;
    // Words the text again, in the language now in force.
    void retranslate();
    // Called with true when a summary goes up, with false when another text
    // replaces it.
    std::function<void(bool)> summaryChanged;

private:
    void setSummary(bool up);

    QStatusBar* bar;
    QWidget* colours;
    Text text;
    bool alert = false;
    bool summary = false;
};
