/*
 * Knows the manifest's hash formats by element and name, brings hash text into one written form,
 * and computes several formats in a single pass over the data. A table serves the lookups and
 * gives normalized() its digit counts. The constructor makes a hasher for each format asked for,
 * update() feeds the same bytes to those that exist, and value() gives an empty string for a
 * format that was not asked for.
 */
#include "ManifestHash.h"

#include "C4Id.h"
#include "Xxh3.h"
#include "Xxh64.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <climits>

namespace {
struct Known
{
    ManifestHash::Format format;
    const char* element;
    const char* name;
    // Hexadecimal digits; 0 for a C4 ID.
    int digits;
};

// Each hexadecimal digit holds four bits, so the 160 bits of SHA-1 take 40. knownOf() falls back
// on the first row, so the order matters there.
const Known Table[] = {
    {ManifestHash::Format::C4, "c4", "C4", 0},
    {ManifestHash::Format::Md5, "md5", "MD5", 32},
    {ManifestHash::Format::Sha1, "sha1", "SHA-1", 40},
    {ManifestHash::Format::Xxh128, "xxh128", "XXH128", 32},
    {ManifestHash::Format::Xxh3, "xxh3", "XXH3", 16},
    {ManifestHash::Format::Xxh64, "xxh64", "XXH64", 16},
};

const Known& knownOf(ManifestHash::Format format)
{
    for (const Known& known : Table) {
        if (known.format == format) {
            return known;
        }
    }
    // Reached only for a format without a row, which is then treated as C4.
    return Table[0];
}
} // namespace

// A null pointer means the format was not asked for. The C4 ID has no hasher of its own: sha512
// supplies its digest.
struct ManifestHash::State
{
    std::unique_ptr<Xxh64> xxh64;
    std::unique_ptr<Xxh3> xxh3;
    std::unique_ptr<Xxh3> xxh128;
    std::unique_ptr<QCryptographicHash> md5;
    std::unique_ptr<QCryptographicHash> sha1;
    std::unique_ptr<QCryptographicHash> sha512;
};

const QVector<ManifestHash::Format>& ManifestHash::formats()
{
    static const QVector<Format> all = {Format::C4,     Format::Md5,  Format::Sha1,
                                        Format::Xxh128, Format::Xxh3, Format::Xxh64};
    return all;
}

const QVector<ManifestHash::Format>& ManifestHash::checkOrder()
{
    // The xxHash formats, far cheaper to compute than the cryptographic ones, come first, whereas
    // formats() is sorted by element name.
    static const QVector<Format> order = {Format::Xxh64, Format::Xxh128, Format::Xxh3,
                                          Format::Md5,   Format::Sha1,   Format::C4};
    return order;
}

QString ManifestHash::elementOf(Format format)
{
    return QLatin1String(knownOf(format).element);
}

// The match is case-sensitive, and format is left untouched when no row matches.
bool ManifestHash::formatOf(const QString& element, Format& format)
{
    for (const Known& known : Table) {
        if (element == QLatin1String(known.element)) {
            format = known.format;
            return true;
        }
    }
    return false;
}

QString ManifestHash::nameOf(Format format)
{
    return QLatin1String(knownOf(format).name);
}

bool ManifestHash::normalized(Format format, const QString& text, QString& value)
{
    const QString trimmed = text.trimmed();
    const int digits = knownOf(format).digits;
    if (digits == 0) {
        // 90 - 2 = 88 digits, from the alphabet C4Id writes with. Upper and lower case are
        // different digits there, so the text is not lower-cased as hexadecimal is.
        static const QRegularExpression c4(
            QStringLiteral("^c4[1-9A-HJ-NP-Za-km-z]{%1}$").arg(C4Id::Length - 2));
        if (!c4.match(trimmed).hasMatch()) {
            return false;
        }
        value = trimmed;
        return true;
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
    // Text that is too long is refused and text that is too short is padded: "AB12" as XXH64
    // becomes "000000000000ab12". Empty text fails the pattern, so it does not turn into a hash of
    // zeros.
    if (trimmed.size() > digits || !hex.match(trimmed).hasMatch()) {
        return false;
    }
    value = trimmed.toLower().rightJustified(digits, QLatin1Char('0'));
    return true;
}

ManifestHash::ManifestHash(const QVector<Format>& wanted) : state(new State)
{
    // A format listed twice only replaces its still unused hasher, so the bytes are not fed to it
    // twice.
    for (const Format format : wanted) {
        switch (format) {
        case Format::Xxh64:
            state->xxh64.reset(new Xxh64);
            break;
        case Format::Xxh3:
            state->xxh3.reset(new Xxh3(Xxh3::Width::Bits64));
            break;
        case Format::Xxh128:
            state->xxh128.reset(new Xxh3(Xxh3::Width::Bits128));
            break;
        case Format::Md5:
            state->md5.reset(new QCryptographicHash(QCryptographicHash::Md5));
            break;
        case Format::Sha1:
            state->sha1.reset(new QCryptographicHash(QCryptographicHash::Sha1));
            break;
        case Format::C4:
            state->sha512.reset(new QCryptographicHash(QCryptographicHash::Sha512));
            break;
        }
    }
}

// Defaulted here, where State is a complete type and its hashers can be destroyed.
ManifestHash::~ManifestHash() = default;

void ManifestHash::update(const char* data, std::size_t count)
{
    // Successive calls continue the same hashes, so the caller may cut the data into blocks of any
    // size.
    if (state->xxh64) {
        state->xxh64->update(data, count);
    }
    if (state->xxh3) {
        state->xxh3->update(data, count);
    }
    if (state->xxh128) {
        state->xxh128->update(data, count);
    }
    // QCryptographicHash takes an int length in Qt 5: fed in pieces that fit.
    for (QCryptographicHash* hash : {state->md5.get(), state->sha1.get(), state->sha512.get()}) {
        if (hash == nullptr) {
            continue;
        }
        std::size_t left = count;
        const char* at = data;
        while (left > 0) {
            // With a 32-bit int, 5000000000 bytes go in as 2147483647, 2147483647 and 705032706.
            const int piece = int(std::min<std::size_t>(left, std::size_t(INT_MAX)));
#if QT_VERSION >= QT_VERSION_CHECK(6, 3, 0)
            hash->addData(QByteArrayView(at, piece));
#else
            hash->addData(at, piece);
#endif
            at += piece;
            left -= std::size_t(piece);
        }
    }
}

QString ManifestHash::value(Format format) const
{
    switch (format) {
    case Format::Xxh64:
        return state->xxh64 ? QString::fromStdString(state->xxh64->hex()) : QString();
    case Format::Xxh3:
        return state->xxh3 ? QString::fromStdString(state->xxh3->hex()) : QString();
    case Format::Xxh128:
        return state->xxh128 ? QString::fromStdString(state->xxh128->hex()) : QString();
    case Format::Md5:
        return state->md5 ? QString::fromLatin1(state->md5->result().toHex()) : QString();
    case Format::Sha1:
        return state->sha1 ? QString::fromLatin1(state->sha1->result().toHex()) : QString();
    case Format::C4:
        // Converted from the finished digest, so the data need not be held in memory for a C4 ID.
        return state->sha512 ? C4Id::ofDigest(state->sha512->result()) : QString();
    }
    return QString();
}
