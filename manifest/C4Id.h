#pragma once

#include <QByteArray>
#include <QString>

// The C4 ID of a run of bytes: "c4" and the SHA-512 digest written as one
// base-58 number, left-padded with "1" to a fixed width. The manifest's chain
// names each generation file by it.
class C4Id
{
public:
    // "c4" and the digits.
    static constexpr int Length = 90;

    static QString of(const QByteArray& bytes);
    // The same from the bytes' SHA-512 digest (64 bytes), for bytes hashed
    // as they are read.
    static QString ofDigest(const QByteArray& sha512);
};
