#pragma once

#include <QByteArray>

// The one rule for file names that come from the camera. A name from the
// camera's list reply ends up in a local path (the desktop's DCIM folder) and
// in request lines and queries, so both the window and the download thread
// check it here before using it.
class CardFileName
{
public:
    // Longest name accepted, in bytes: the longest name a file system holds
    // in a folder. A longer name is refused as a whole, never cut down, so it
    // can never turn into another file's name.
    static constexpr int MaxLength = 255;

    // Why a name from the camera's list is not used, the first that holds in
    // this order; None for a name that is safe and faithful text.
    enum class Refusal
    {
        None,
        Empty,
        TooLong,          // longer than MaxLength
        DotName,          // "." or ".."
        Separator,        // holds "/" or "\\"
        ControlCharacter, // holds a byte below 0x20 or DEL (0x7F)
        NotText,          // safe, but not faithful text
    };
    static Refusal refusal(const QByteArray& name);

    // False for a name that could leave the DCIM folder or break a request:
    // empty, ".", "..", longer than MaxLength, or holding "/", "\\", a control
    // character (below 0x20) or DEL (0x7F).
    static bool isSafe(const QByteArray& name);

    // True when the name is text the window can show and give back byte for
    // byte: valid UTF-8 that turns into the same bytes again (no overlong
    // form, no surrogate, no byte order mark that the conversion drops). Any
    // other name would show as a text that stands for another name too.
    static bool isFaithfulText(const QByteArray& name);

    // The name as it goes into a URL path or query: letters, digits, "_", "-"
    // and "." pass unchanged, every other byte becomes "%XX" (upper-case hex),
    // so no name can add a query, a fragment, a header or a second request.
    static QByteArray toUrl(const QByteArray& name);

private:
    static Refusal unsafe(const QByteArray& name);
};
