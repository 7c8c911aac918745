#include "CardCensus.h"

#include <QtTest>

// The verdict of a card-wide question: what the whole card holds by the
// camera's count and list, split by why a recording is left out, and safe
// only when nothing is left out and every shown recording is safe.

namespace {

using R = CardFileName::Refusal;

// Safe: the names given, at the size 1000.
class NamedSafety : public CopySafety
{
public:
    explicit NamedSafety(const QStringList& names) : safe(names) {}
    bool isSafe(const QString& name, qint64 size, const QDateTime& recorded) const override
    {
        Q_UNUSED(recorded);
        return size == 1000 && safe.contains(name);
    }
    int folderCount() const override { return 1; }

private:
    QStringList safe;
};

} // namespace

class tst_CardCensus : public QObject
{
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
};

void tst_CardCensus::verdict_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("refused"); // one reason per refused name
    QTest::addColumn<int>("pastCapacity");
    QTest::addColumn<QStringList>("safeNames");
    // Left out by reason, in the order of CardCensus::LeftOut.
    QTest::addColumn<QList<int>>("leftOut");
    QTest::addColumn<QStringList>("notSafe");
    QTest::addColumn<int>("recordings");
    QTest::addColumn<bool>("safe");

    const QStringList ab = {"A.MP4", "B.MP4"};
    const QList<int> none = {0, 0, 0, 0, 0, 0};
    QTest::newRow("every shown one safe, nothing left out")
        << 2 << ab << QList<int>{} << 0 << ab << none << QStringList{} << 2 << true;
    QTest::newRow("an empty card") << 0 << QStringList{} << QList<int>{} << 0 << QStringList{}
                                   << none << QStringList{} << 0 << true;
    QTest::newRow("one shown not safe") << 2 << ab << QList<int>{} << 0 << QStringList{"A.MP4"}
                                        << none << QStringList{"B.MP4"} << 2 << false;
    // The card of one downloaded recording and four refused names.
    QTest::newRow("one safe among four refused")
        << 5 << QStringList{"GOOD.MP4"}
        << QList<int>{int(R::TooLong), int(R::ControlCharacter), int(R::DotName), int(R::Separator)}
        << 0 << QStringList{"GOOD.MP4"} << QList<int>{0, 1, 1, 2, 0, 0} << QStringList{} << 5
        << false;
    QTest::newRow("not text") << 3 << ab << QList<int>{int(R::NotText)} << 0 << ab
                              << QList<int>{1, 0, 0, 0, 0, 0} << QStringList{} << 3 << false;
    QTest::newRow("the count above the list")
        << 3 << QStringList{"A.MP4"} << QList<int>{} << 0 << QStringList{"A.MP4"}
        << QList<int>{0, 0, 0, 0, 0, 2} << QStringList{} << 3 << false;
    // A refused name is in the list: the count's excess is beyond it.
    QTest::newRow("the count above a list with a refused name")
        << 5 << QStringList{"A.MP4"} << QList<int>{int(R::Separator)} << 0 << QStringList{"A.MP4"}
        << QList<int>{0, 0, 0, 1, 0, 3} << QStringList{} << 5 << false;
    QTest::newRow("the count below the list")
        << 1 << ab << QList<int>{} << 0 << ab << none << QStringList{} << 2 << true;
    QTest::newRow("past the capacity")
        << 4 << ab << QList<int>{} << 2 << ab << QList<int>{0, 0, 0, 0, 2, 0} << QStringList{} << 4
        << false;
    QTest::newRow("shown and left out together")
        << 4 << ab << QList<int>{int(R::NotText)} << 0 << QStringList{"B.MP4"}
        << QList<int>{1, 0, 0, 0, 0, 1} << QStringList{"A.MP4"} << 4 << false;
}

void tst_CardCensus::verdict()
{
    QFETCH(int, counted);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, refused);
    QFETCH(int, pastCapacity);
    QFETCH(QStringList, safeNames);
    QFETCH(QList<int>, leftOut);
    QFETCH(QStringList, notSafe);
    QFETCH(int, recordings);
    QFETCH(bool, safe);

    CameraClient::Listing listing;
    listing.counted = counted;
    QList<CopySafety::Recording> rows;
    for (const QString& name : shown) {
        listing.names << name.toUtf8();
        rows << CopySafety::Recording{name, 1000, QDateTime()};
    }
    for (const int why : refused) {
        listing.refused << CameraClient::RefusedName{"x", R(why)};
    }
    listing.pastCapacity = pastCapacity;

    const CardCensus card(listing, rows, NamedSafety(safeNames));
    QList<int> byReason;
    int sum = 0;
    for (int why = 0; why < CardCensus::LeftOutKinds; ++why) {
        byReason << card.leftOut(CardCensus::LeftOut(why));
        sum += byReason.last();
    }
    QCOMPARE(byReason, leftOut);
    QCOMPARE(card.leftOut(), sum);
    QCOMPARE(card.notSafe(), notSafe);
    QCOMPARE(card.pending(), int(notSafe.size()) + sum);
    QCOMPARE(card.counted(), counted);
    QCOMPARE(card.recordings(), recordings);
    QVERIFY2(card.safe() == safe, safe ? "a card with nothing left out and every recording safe "
                                         "was not safe"
                                       : "a card with a recording left out or not safe was safe");
    // What the listing leaves out is the same without a safety rule.
    const CardCensus alone(listing);
    QCOMPARE(alone.leftOut(), sum);
    QVERIFY2(alone.notSafe().isEmpty(), "no shown recording is checked without a rule");
}

QTEST_GUILESS_MAIN(tst_CardCensus)
#include "tst_cardcensus.moc"
