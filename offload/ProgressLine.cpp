#include "ProgressLine.h"

#include "TerminalText.h"

#include <QByteArray>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// Back to the line's start, and erase to its end.
const char LineStart[] = "\r";
const char EraseToEnd[] = "\x1b[K";
} // namespace

ProgressLine::ProgressLine(bool enabled) : onTerminal(enabled && ::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show(const QString& text)
{
    if (!onTerminal) {
        return;
    }
    // One column short of the width: a line that fills it would wrap on some
    // terminals, and the next redraw would start a line too low.
    // A wide character takes two columns: cut by columns, not characters.
    const QString line = TerminalText::cut(text, qMax(0, columns() - 1));
    write(QByteArray(LineStart) + line.toUtf8() + EraseToEnd);
    shown = true;
}

void ProgressLine::clear()
{
    if (onTerminal && shown) {
        write(QByteArray(LineStart) + EraseToEnd);
        shown = false;
    }
}

int ProgressLine::columns() const
{
    struct winsize size;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return DefaultColumns;
}

void ProgressLine::write(const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(STDERR_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) {
            return;
        }
        done += n;
    }
}
