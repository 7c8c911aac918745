#pragma once

#include <QString>

// Text as a terminal lays it out: a wide character (Chinese, Japanese,
// Korean, the full-width forms) takes two columns, a combining mark none,
// every other character one. Tables line up and lines are cut by these
// columns, not by the count of characters.
namespace TerminalText {

// The columns text takes.
int columns(const QString& text);
// text followed by spaces up to width columns (as it is when it is wider).
QString padded(const QString& text, int width);
// The longest start of text that takes at most width columns.
QString cut(const QString& text, int width);

} // namespace TerminalText
