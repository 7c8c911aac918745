#include "Xxh64.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

// The content hash must be XXH64 with seed 0 in the 16-digit lower-case text
// the manifest and the standard tools use, whatever way the bytes are fed.
class tst_Xxh64 : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("hex");
        // As the standard command line tool prints them (xxhsum -H64).
        QTest::newRow("no bytes") << QByteArray() << "ef46db3751d8e999";
        QTest::newRow("abc") << QByteArray("abc") << "44bc2cf5ad770999";
        QTest::newRow("sentence") << QByteArray("The quick brown fox jumps over the lazy dog")
                                  << "0b242d361fda71bc";
    }

    void knownValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, hex);
        Xxh64 hash;
        hash.update(bytes.constData(), std::size_t(bytes.size()));
        QCOMPARE(QString::fromStdString(hash.hex()), hex);
        QCOMPARE(QString::fromStdString(
                     Xxh64::hex(Xxh64::of(bytes.constData(), std::size_t(bytes.size())))),
                 hex);
        QCOMPARE(hash.bytes(), std::uint64_t(bytes.size()));
    }

    // Blocks of any size, and a copy taken midway that goes on (a resume),
    // give the hash of the bytes in one piece.
    void splitFeedsAndCopies()
    {
        QByteArray bytes(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        const std::uint64_t whole = Xxh64::of(bytes.constData(), std::size_t(bytes.size()));

        Xxh64 hash;
        Xxh64 resumed;
        int at = 0;
        bool copied = false;
        while (at < bytes.size()) {
            const int block = qMin(int(random.bounded(1, 70000)), int(bytes.size()) - at);
            hash.update(bytes.constData() + at, std::size_t(block));
            at += block;
            if (!copied && at > bytes.size() / 2) {
                resumed = hash;
                copied = true;
                resumed.update(bytes.constData() + at, std::size_t(bytes.size() - at));
            }
        }
        QVERIFY(copied);
        QCOMPARE(hash.value(), whole);
        QVERIFY2(resumed.value() == whole, "a copy taken midway must continue the same hash");
        hash.reset();
        QCOMPARE(hash.value(), Xxh64::of(nullptr, 0));
        QCOMPARE(hash.bytes(), std::uint64_t(0));
    }
};

QTEST_APPLESS_MAIN(tst_Xxh64)
#include "tst_xxh64.moc"
