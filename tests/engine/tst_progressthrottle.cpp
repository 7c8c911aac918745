/*
 * Drives a throttle with byte counts at chosen times and checks which counts come out as reports.
 * The throttle meets the test through two callbacks: one appends each received/total pair to
 * reports, the other returns nowMs, so a test moves time by assigning nowMs and never waits. Each
 * test calls begin() with the body's total before the first add(), then looks at reports,
 * pending() or msUntilDue(). One throttle serves the whole run, so begin() has to clear what the
 * previous body left.
 */
#include "ProgressThrottle.h"

#include <QtTest>

namespace {
constexpr int Interval = ProgressThrottle::ProgressIntervalMs;
constexpr qint64 NoReport = -1;
} // namespace

// The spacing of progress reports, on a clock the test sets: which blocks are
// reported at once, which are held back, and when a held-back count is due.
class tst_ProgressThrottle : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The throttle is not rebuilt,
    // so the clock jumps back to 0 under one that has already reported; begin() must forget that
    // report's time.
    void init();
    void spacing_data();
    void spacing();
    void flushGivesTheExactCountOnce();
    void heldBackCountFallsDue();
    void newBodyStartsAfresh();

private:
    qint64 nowMs = 0;
    QList<QPair<qint64, qint64>> reports;
    ProgressThrottle throttle{[this](qint64 received, qint64 total) {
                                  reports.append({received, total});
                              },
                              [this] { return nowMs; }};
};

void tst_ProgressThrottle::init()
{
    nowMs = 0;
    reports.clear();
}

void tst_ProgressThrottle::spacing_data()
{
    QTest::addColumn<qint64>("total");
    // Each step: at that time, that many more bytes; the count it reports, or NoReport.
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<qint64>>("reported");

    QTest::newRow("first block at once")
        << qint64(1000000) << QList<int>{0} << QList<int>{10} << QList<qint64>{10};
    QTest::newRow("held back inside the interval")
        << qint64(1000000) << QList<int>{0, 10, Interval - 1} << QList<int>{10, 10, 10}
        << QList<qint64>{10, NoReport, NoReport};
    // Exactly Interval ms after the last report is enough. The blocks stay far below a hundredth
    // of the total, 10000 bytes, so time alone decides, and the report carries the whole count: 10
    // + 10 + 10 = 30.
    QTest::newRow("reported once the interval has passed")
        << qint64(1000000) << QList<int>{0, 10, Interval} << QList<int>{10, 10, 10}
        << QList<qint64>{10, NoReport, 30};
    // A hundredth of 1000 is 10 bytes since the last report, whatever the time.
    QTest::newRow("a step of the total")
        << qint64(1000) << QList<int>{0, 1, 2, 3} << QList<int>{1, 9, 10, 5}
        << QList<qint64>{1, NoReport, 20, NoReport};
    // Without a total there is no step to reach, so even 1000000 bytes at 1 ms wait for the
    // interval: 5 + 1000000 + 1 + 1 = 1000007.
    QTest::newRow("unknown total: the interval alone")
        << qint64(0) << QList<int>{0, 1, Interval - 1, Interval} << QList<int>{5, 1000000, 1, 1}
        << QList<qint64>{5, NoReport, NoReport, 1000007};
    // Below ProgressStepDivisor bytes a step is 0 bytes: every block counts.
    QTest::newRow("tiny total") << qint64(50) << QList<int>{0, 1, 2} << QList<int>{1, 1, 1}
                                << QList<qint64>{1, 2, 3};
}

void tst_ProgressThrottle::spacing()
{
    QFETCH(qint64, total);
    QFETCH(QList<int>, times);
    QFETCH(QList<int>, counts);
    QFETCH(QList<qint64>, reported);

    throttle.begin(total);
    for (int i = 0; i < times.size(); ++i) {
        nowMs = times.at(i);
        const int before = reports.size();
        throttle.add(counts.at(i));
        const qint64 got = reports.size() > before ? reports.last().first : NoReport;
        QVERIFY2(reports.size() <= before + 1, "one block gave two reports");
        QVERIFY2(got == reported.at(i),
                 qPrintable(QStringLiteral("step %1 at %2 ms reported %3, expected %4")
                                .arg(i)
                                .arg(times.at(i))
                                .arg(got)
                                .arg(reported.at(i))));
        if (got != NoReport) {
            QCOMPARE(reports.last().second, total);
        }
    }
    // A report carries the whole count, so bytes are pending exactly when the last step was held
    // back.
    QCOMPARE(throttle.pending(), reported.last() == NoReport);
}

void tst_ProgressThrottle::flushGivesTheExactCountOnce()
{
    throttle.begin(1000000);
    throttle.add(10);
    throttle.add(7); // held back
    QCOMPARE(reports.size(), 1);
    throttle.flush();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.last(), qMakePair(qint64(17), qint64(1000000)));
    QVERIFY2(!throttle.pending(), "a flushed count is still pending");
    throttle.flush();
    QVERIFY2(reports.size() == 2, "a flush without new bytes reported again");
}

void tst_ProgressThrottle::heldBackCountFallsDue()
{
    throttle.begin(1000000);
    QCOMPARE(throttle.msUntilDue(), 0); // nothing reported yet: the first is due at once
    nowMs = 1000;
    throttle.add(10);
    nowMs = 1000 + 20;
    throttle.add(10);
    QVERIFY(throttle.pending());
    QCOMPARE(throttle.msUntilDue(), Interval - 20);
    nowMs = 1000 + Interval + 30;
    // The count has been due for 30 ms; the wait stops at 0 and does not go negative.
    QCOMPARE(throttle.msUntilDue(), 0);
}

void tst_ProgressThrottle::newBodyStartsAfresh()
{
    throttle.begin(100);
    throttle.add(100);
    throttle.begin(0);
    QCOMPARE(throttle.received(), qint64(0));
    QCOMPARE(throttle.total(), qint64(0));
    QVERIFY(!throttle.pending());
    nowMs = 1; // inside the interval of the last body's report
    throttle.add(3);
    // One report from each body. Had begin() kept the last report's time, these 3 bytes would
    // wait, as a total of 0 gives no step to reach.
    QVERIFY2(reports.size() == 2, "the first block of a new body was held back");
    QCOMPARE(reports.last(), qMakePair(qint64(3), qint64(0)));
}

QTEST_GUILESS_MAIN(tst_ProgressThrottle)
#include "tst_progressthrottle.moc"
