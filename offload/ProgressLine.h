#pragma once

#include <QString>

// The download's progress line on a terminal: one line on the standard error,
// redrawn in place and cut to the terminal's width (in columns, a wide
// character taking two) so that it never wraps.
// When the standard error is no terminal it writes nothing at all.
class ProgressLine
{
public:
    // Columns taken when the terminal does not say its width.
    static constexpr int DefaultColumns = 80;

    // enabled: false keeps it silent whatever the standard error is (tests).
    explicit ProgressLine(bool enabled = true);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool active() const { return onTerminal; }
    // Replaces the line with text.
    void show(const QString& text);
    // Empties the line, before other output to the same terminal.
    void clear();

private:
    int columns() const;
    void write(const QByteArray& bytes);

    const bool onTerminal;
    bool shown = false;
};
