#include "TerminalText.h"

#include <QChar>
#include <QVector>

#include <iterator>

namespace {

struct Range
{
    char32_t first;
    char32_t last;
};

// The East Asian Wide and Fullwidth blocks a card's names, dates and this
// program's texts can hold, in order.
constexpr Range WideRanges[] = {
    {0x1100, 0x115F},   // Hangul Jamo initials
    {0x231A, 0x231B},   // watch, hourglass
    {0x2329, 0x232A},   // angle brackets
    {0x2E80, 0x303E},   // CJK radicals, symbols and punctuation
    {0x3041, 0x33FF},   // kana, Bopomofo, CJK compatibility
    {0x3400, 0x4DBF},   // CJK extension A
    {0x4E00, 0x9FFF},   // CJK unified ideographs
    {0xA000, 0xA4CF},   // Yi
    {0xA960, 0xA97F},   // Hangul Jamo extended A
    {0xAC00, 0xD7A3},   // Hangul syllables
    {0xF900, 0xFAFF},   // CJK compatibility ideographs
    {0xFE10, 0xFE19},   // vertical forms
    {0xFE30, 0xFE6F},   // CJK compatibility forms, small forms
    {0xFF00, 0xFF60},   // full-width forms
    {0xFFE0, 0xFFE6},   // full-width signs
    {0x1F300, 0x1F64F}, // pictographs, emoticons
    {0x1F900, 0x1F9FF}, // supplemental pictographs
    {0x20000, 0x2FFFD}, // CJK extensions B to F
    {0x30000, 0x3FFFD}, // CJK extension G
};

bool wide(char32_t code)
{
    for (const Range& range : WideRanges) {
        if (code < range.first) {
            return false;
        }
        if (code <= range.last) {
            return true;
        }
    }
    return false;
}

int columnsOf(char32_t code)
{
    const QChar::Category category = QChar::category(code);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format || code == 0x200B) {
        return 0;
    }
    return wide(code) ? 2 : 1;
}

// Each character of text with its UTF-16 length.
template <typename Each> void forEachCharacter(const QString& text, Each each)
{
    const QVector<uint> codes = text.toUcs4();
    int at = 0;
    for (const uint code : codes) {
        const int length = QChar::requiresSurrogates(code) ? 2 : 1;
        if (!each(char32_t(code), at, length)) {
            return;
        }
        at += length;
    }
}

} // namespace

namespace TerminalText {

int columns(const QString& text)
{
    int total = 0;
    forEachCharacter(text, [&total](char32_t code, int, int) {
        total += columnsOf(code);
        return true;
    });
    return total;
}

QString padded(const QString& text, int width)
{
    const int room = width - columns(text);
    return room > 0 ? text + QString(room, QLatin1Char(' ')) : text;
}

QString cut(const QString& text, int width)
{
    int used = 0;
    int end = 0;
    forEachCharacter(text, [&](char32_t code, int at, int length) {
        used += columnsOf(code);
        if (used > width) {
            return false;
        }
        end = at + length;
        return true;
    });
    return text.left(end);
}

} // namespace TerminalText
