/*
 * Screens camera file names and percent-encodes them for URLs, with two independent checks: a name
 * may pass isSafe() and still fail isFaithfulText().
 */
#include "CardFileName.h"

#include <QString>

namespace {

constexpr char FirstControl = 0x20; // bytes below are control characters
constexpr char Delete = 0x7F;

bool passesInUrl(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

} // namespace

bool CardFileName::isSafe(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > MaxLength || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        // Compared as unsigned: where char is signed, the UTF-8 byte 0xC3 is negative and would
        // pass for a control character.
        const bool control =
            static_cast<unsigned char>(c) < static_cast<unsigned char>(FirstControl) || c == Delete;
        if (control || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool CardFileName::isFaithfulText(const QByteArray& name)
{
    // An invalid byte 0xFF decodes to U+FFFD and comes back as EF BF BD, so the comparison fails.
    return QString::fromUtf8(name).toUtf8() == name;
}

QByteArray CardFileName::toUrl(const QByteArray& name)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(name.size() * 3);
    for (const char c : name) {
        if (passesInUrl(c)) {
            out.append(c);
        } else {
            // Unsigned, so both indexes stay within 0 to 15: 0xC3 gives 12 and 3, hence "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0F]);
        }
    }
    return out;
}
