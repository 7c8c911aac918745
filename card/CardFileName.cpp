/*
 * Decides whether a name from the camera may be used, and writes it for a URL. The path and
 * request checks in unsafe() come first, and refusal() adds the text check only for a name that
 * passes them. isSafe() leaves the text check out, so a name can be safe and still be refused as
 * NotText.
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

// Why a name may not reach a path or a request, or None.
CardFileName::Refusal CardFileName::unsafe(const QByteArray& name)
{
    if (name.isEmpty()) {
        return Refusal::Empty;
    }
    if (name.size() > MaxLength) {
        return Refusal::TooLong;
    }
    if (name == "." || name == "..") {
        return Refusal::DotName;
    }
    // Only remembered, because a separator further on takes precedence: a name with a line feed
    // and then "/" is a Separator.
    bool control = false;
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            return Refusal::Separator;
        }
        // Plain char may be signed; without the casts, bytes from 0x80 up would compare as
        // negative and count as control characters.
        control = control ||
                  static_cast<unsigned char>(c) < static_cast<unsigned char>(FirstControl) ||
                  c == Delete;
    }
    return control ? Refusal::ControlCharacter : Refusal::None;
}

CardFileName::Refusal CardFileName::refusal(const QByteArray& name)
{
    const Refusal why = unsafe(name);
    if (why != Refusal::None) {
        return why;
    }
    return isFaithfulText(name) ? Refusal::None : Refusal::NotText;
}

bool CardFileName::isSafe(const QByteArray& name)
{
    return unsafe(name) == Refusal::None;
}

bool CardFileName::isFaithfulText(const QByteArray& name)
{
    // Invalid bytes decode to U+FFFD, which encodes as other bytes, so the comparison fails.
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
            // Unsigned, so that both halves index within hex: 0xE9 gives 14 and 9, "%E9".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0F]);
        }
    }
    return out;
}
