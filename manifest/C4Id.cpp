/*
 * Turns bytes or a finished SHA-512 digest into a C4 ID by repeated division of the digest by 58.
 */
#include "C4Id.h"

#include <QCryptographicHash>

#include <algorithm>
#include <vector>

namespace {
const char Digits[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr int Base = 58;
const char Prefix[] = "c4";
constexpr int PrefixLength = 2;
} // namespace

QString C4Id::of(const QByteArray& bytes)
{
    return ofDigest(QCryptographicHash::hash(bytes, QCryptographicHash::Sha512));
}

QString C4Id::ofDigest(const QByteArray& digest)
{
    std::vector<unsigned char> number(digest.begin(), digest.end());
    // Long division by the base, most significant byte first, until nothing
    // is left; the remainders are the digits from the lowest up.
    std::string digits;
    auto first = number.begin();
    while (first != number.end()) {
        unsigned remainder = 0;
        for (auto at = first; at != number.end(); ++at) {
            // Bytes {1, 0} (256) leave quotient 4, remainder 24; the next pass leaves 4, so the
            // digits read "5R". The remainder is at most 57, so value / Base is at most 255 and
            // fits the byte.
            const unsigned value = remainder * 256 + *at;
            *at = static_cast<unsigned char>(value / Base);
            remainder = value % Base;
        }
        digits.push_back(Digits[remainder]);
        first = std::find_if(first, number.end(), [](unsigned char byte) { return byte != 0; });
    }
    // The digits still run lowest first, so the padding appended here leads after the reversal.
    digits.resize(std::max<std::size_t>(digits.size(), Length - PrefixLength), Digits[0]);
    std::reverse(digits.begin(), digits.end());
    return QLatin1String(Prefix) + QString::fromLatin1(digits.data(), int(digits.size()));
}
