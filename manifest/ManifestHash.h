#pragma once

#include <QString>
#include <QVector>

#include <cstddef>
#include <memory>

// The hash formats an entry of a manifest may hold, and bytes hashed in any
// of them at once as they are read, so that a file is read once however many
// formats it is checked in.
class ManifestHash
{
public:
    // In the order an entry lists them.
    enum class Format
    {
        C4,
        Md5,
        Sha1,
        Xxh128,
        Xxh3,
        Xxh64,
    };

    static const QVector<Format>& formats();
    // The formats a file is checked in, the first an entry holds: XXH64 (the
    // program's own, and computed anyway), then the quicker ones first.
    static const QVector<Format>& checkOrder();
    // The element's name in a generation file: "c4", "md5", "xxh64", ...
    static QString elementOf(Format format);
    // False for a name that is none of the formats.
    static bool formatOf(const QString& element, Format& format);
    // As people write it: "XXH64", "MD5", "SHA-1", "C4".
    static QString nameOf(Format format);
    // A hash's text as an entry holds it, in the form value() gives:
    // hexadecimal in lower case, zeros put back in front (another tool may
    // leave them out or write capitals), a C4 ID as it is. False when the
    // text is no hash of the format.
    static bool normalized(Format format, const QString& text, QString& value);

    explicit ManifestHash(const QVector<Format>& wanted);
    ~ManifestHash();
    ManifestHash(const ManifestHash&) = delete;
    ManifestHash& operator=(const ManifestHash&) = delete;

    void update(const char* data, std::size_t count);
    // Once every byte is in: the hash in that format, empty for one not
    // wanted.
    QString value(Format format) const;

private:
    struct State;
    std::unique_ptr<State> state;
};
