#include "C4Id.h"

#include <QTest>

// The chain names each generation by its C4 ID; another tool checks that ID,
// so it must be exactly the published form, padding included.
class tst_C4Id : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("id");
        // The published ID of no bytes.
        QTest::newRow("no bytes") << QByteArray()
                                  << "c459dsjfscH38cYeXXYogktxf4Cd9ibshE3BHUo6a58hBXmRQdZrAkZzsWcbW"
                                     "tDg5oQstpDuni4Hirj75GEm"
                                     "Tc1sFT";
        // The rest from Python's hashlib.sha512 and a plain base-58 loop.
        QTest::newRow("abc") << QByteArray("abc")
                             << "c45S4rnaTNWonxss1u8LzsaJdEph1AJhWUF4sh2waXKMsutyfAxg4ybUeuXVWS9HdN"
                                "cEypmeXn8FZGonD4w1"
                                "rj9DZp";
        QTest::newRow("UTF-8 name") << QString::fromUtf8("Kelp Forest – 海藻.MP4").toUtf8()
                                    << "c42S4sTfSZGBXj6yE4mmkrXtdQqGD95jkw4yVuFAB72DkPshMbxVGhy11gL"
                                       "998MZJb8NikEJmgVvQumdm5j8"
                                       "GzeDF5";
        QTest::newRow("1000 zero bytes") << QByteArray(1000, '\0')
                                         << "c453XEJmzJp5UX5AQoAq9i3WU43jHwrfPrJyZMF832JDNH8UCnRLD5"
                                            "k3k1wTajAbLPMbkKYZVjG52jBCmYVQ"
                                            "CwoD81";
        // Digests small enough for 87 and 86 digits: padded with "1".
        QTest::newRow("one padding digit") << QByteArray("pad5")
                                           << "c41BY21h5frkVvDtbsKSg3JFDJSgMZH4UjQU1Z14NfEFjvM2cszx"
                                              "VEwWpGuQSsPb6jEaqmLTNjf1S4aifUo8"
                                              "y5G5Gw";
        QTest::newRow("two padding digits") << QByteArray("pad192")
                                            << "c411U81fhAxK3VMTi3hKvXnRbz7vEsi7MyKboBrCqQgUR4KyVzQ"
                                               "Ad9nAC1X848R5nJ79ri6Cie6EMCdmDmu2"
                                               "N1sWCw";
    }

    void knownValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, id);
        const QString computed = C4Id::of(bytes);
        QCOMPARE(computed.size(), C4Id::Length);
        QCOMPARE(computed, id);
    }
};

QTEST_APPLESS_MAIN(tst_C4Id)
#include "tst_c4id.moc"
