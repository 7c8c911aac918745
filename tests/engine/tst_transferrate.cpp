#include "TransferRate.h"

#include <QtTest>

// The batch's speed on a clock of the test's own: the bytes that arrived in
// the last few seconds, and nothing else.

namespace {
// (ms after the start, bytes then), one sample a pair.
using Samples = QList<QPair<qint64, qint64>>;

// bytes every stepMs from fromMs up to, not including, toMs.
Samples steady(qint64 fromMs, qint64 toMs, qint64 stepMs, qint64 bytes)
{
    Samples samples;
    for (qint64 at = fromMs; at < toMs; at += stepMs) {
        samples << qMakePair(at, bytes);
    }
    return samples;
}
} // namespace

class tst_TransferRate : public QObject
{
    Q_OBJECT

private slots:
    void bytesPerSecond_data();
    void bytesPerSecond();
};

void tst_TransferRate::bytesPerSecond_data()
{
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<qint64>("askedAt");
    QTest::addColumn<double>("expected"); // -1: no speed yet

    const qint64 window = TransferRate::WindowMs;
    QTest::newRow("too soon to tell") << Samples{{100, 5000}} << qint64(200) << -1.0;
    QTest::newRow("the first second") << steady(0, 1000, 100, 100) << qint64(1000) << 1000.0;
    QTest::newRow("steady, past the window")
        << steady(0, 10001, 250, 500) << qint64(10000) << 2000.0;
    // The cable is pulled at 4 s: the speed falls as the window empties...
    QTest::newRow("nothing for 2 s") << steady(0, 4001, 100, 100) << qint64(6000) << 1000.0 / 3;
    // ... and is 0 once nothing came for the whole window, however fast it
    // was before.
    QTest::newRow("nothing for the whole window")
        << steady(0, 4000, 100, 100000) << qint64(4000 + window) << 0.0;
    QTest::newRow("nothing for a minute") << steady(0, 4000, 100, 100000) << qint64(64000) << 0.0;
    // Back after a pause: only what came since counts.
    QTest::newRow("back after a pause")
        << steady(0, 2000, 100, 100000) + steady(20000, 22000, 100, 300) << qint64(22000)
        << 20 * 300 * 1000.0 / window;
}

void tst_TransferRate::bytesPerSecond()
{
    QFETCH(Samples, samples);
    QFETCH(qint64, askedAt);
    QFETCH(double, expected);

    TransferRate rate;
    rate.restart(0);
    for (const auto& sample : samples) {
        rate.add(sample.second, sample.first);
    }
    const double speed = rate.bytesPerSecond(askedAt);
    QVERIFY2(qAbs(speed - expected) < 1.0,
             qPrintable(QString("%1 B/s, not %2").arg(speed).arg(expected)));
}

QTEST_GUILESS_MAIN(tst_TransferRate)
#include "tst_transferrate.moc"
