/*
 * Splits a command text into words in one pass from left to right, without running a shell.
 * Quoted, escaped and plain pieces are all appended to one pending word, which ends only at an
 * unquoted blank or at the end of the text, so a"b c"d gives the single word ab cd. Each refusal
 * empties the list first, so a caller never sees half a command.
 */
#include "ShellWords.h"

#include <QDir>

namespace {

// A line break parts words like a space here, where a shell would end the command.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// Characters a shell acts on when they stand outside quotes.
bool isOperator(QChar c)
{
    static const QString operators = QStringLiteral("|&;<>()$`");
    return operators.contains(c);
}

// Inside "…", \ keeps only these; before anything else it stays itself.
bool escapableInDoubleQuotes(QChar c)
{
    return c == QLatin1Char('$') || c == QLatin1Char('`') || c == QLatin1Char('"') ||
           c == QLatin1Char('\\') || c == QLatin1Char('\n');
}

} // namespace

namespace ShellWords {

bool split(const QString& text, QStringList& words)
{
    words.clear();
    QString word;
    // A word has begun: "" and '' make an empty word of their own.
    bool inWord = false;
    // Each branch leaves i on the last character it used, and the loop's ++i steps past it.
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (isBlank(c)) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= size) {
                words.clear();
                return false;
            }
            ++i;
            // A \ before a line break joins the lines.
            if (text.at(i) != QLatin1Char('\n')) {
                word += text.at(i);
                inWord = true;
            }
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // No escape exists between single quotes, so the next ' ends the piece: for 'a b' at i
            // = 0, end is 4 and mid(1, 3) gives a b.
            const int end = int(text.indexOf(QLatin1Char('\''), i + 1));
            if (end < 0) {
                words.clear();
                return false;
            }
            word += text.mid(i + 1, end - i - 1);
            inWord = true;
            i = end;
            continue;
        }
        if (c == QLatin1Char('"')) {
            int j = i + 1;
            for (; j < size && text.at(j) != QLatin1Char('"'); ++j) {
                if (text.at(j) == QLatin1Char('\\') && j + 1 < size &&
                    escapableInDoubleQuotes(text.at(j + 1))) {
                    ++j;
                    if (text.at(j) != QLatin1Char('\n')) {
                        word += text.at(j);
                    }
                    continue;
                }
                // A shell would expand these here.
                if (text.at(j) == QLatin1Char('$') || text.at(j) == QLatin1Char('`')) {
                    words.clear();
                    return false;
                }
                word += text.at(j);
            }
            if (j >= size) {
                words.clear();
                return false;
            }
            inWord = true;
            i = j;
            continue;
        }
        if (isOperator(c)) {
            words.clear();
            return false;
        }
        // Only the ~ is replaced; the / is appended by the next round. In a~/b a word has already
        // begun, so the ~ stays.
        if (!inWord && c == QLatin1Char('~') && i + 1 < size &&
            text.at(i + 1) == QLatin1Char('/')) {
            word += QDir::homePath();
            inWord = true;
            continue;
        }
        word += c;
        inWord = true;
    }
    // No blank follows the last word, so it is added here.
    if (inWord) {
        words << word;
    }
    return true;
}

bool splits(const QString& text)
{
    QStringList words;
    return split(text, words);
}

} // namespace ShellWords
