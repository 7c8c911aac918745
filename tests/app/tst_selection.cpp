/*
 * Drives the recordings table with simulated clicks and keys, and judges the resulting selection
 * mainly by the delete requests that reach a scripted HTTP camera. Each test fills the table with
 * numbered names, selects rows, and lets deleteSelected() press the button and confirm;
 * deletedRows() then turns the received requests back into row numbers. The camera is shared by
 * all tests, so its request log is cleared before each one, while the window is created and
 * deleted around each test. The Select All box is checked in both directions: what ticking it
 * selects, and how it follows a selection made by other means.
 */
#include "CardWindow.h"
#include "DownloadFileThread.h"
#include "MainWindow.h"
#include "PlentyOfRoom.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace CardWindow;

namespace {

struct Click
{
    int row;
    Qt::KeyboardModifiers modifiers;
};
using Clicks = QList<Click>;

// Row i is named after its own index, as in "R7.MP4" for row 7, which lets deletedRows() read the
// starting row back out of a request even after rows have gone from the table.
QStringList namesOf(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QString("R%1.MP4").arg(i);
    }
    return names;
}
} // namespace

// Lets QTest::addColumn() and QFETCH carry the click lists in a QVariant. The macro has to stand
// at global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(Clicks)

// The order in which a selection is worked through: GetSelectedFiles collects
// the selected rows highest first, whatever order they were picked in. Seen
// here through a delete click, whose requests follow that order one by one.
class tst_Selection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clicks_data();
    void clicks();
    void selectAllTicked();
    void untickingClears();
    void selectAllReflectsSelection_data();
    void selectAllReflectsSelection();
    void emptyTableCollectsNothing();

private:
    QList<int> deletedRows() const;
    // Clicks Delete File, answers its question with Yes and waits for the run.
    void deleteSelected();

    ScriptedHttpPeer camera;
    MainWindow* window = nullptr;
};

void tst_Selection::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, camera.port());
    // Each request gets the same success reply whatever it asks for, so no refusal from the camera
    // cuts a delete run short.
    camera.setResponder([](const QByteArray&) { return ScriptedHttpPeer::ok("Success\r\n"); });
}

void tst_Selection::init()
{
    // Requests left over from an earlier test would otherwise show up in deletedRows() and in the
    // checks that nothing was sent.
    camera.clear();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    QVERIFY2(showLinked(window), "the window must show and take the link report");
}

void tst_Selection::cleanup()
{
    delete window;
    window = nullptr;
}

// A failed check in here returns from this helper only; the calling test still goes on to its own
// comparisons.
void tst_Selection::deleteSelected()
{
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    button(window, "pushButtonDeleteFile")->click();
    QVERIFY2(waitForCard(window), "the delete run did not end");
}

// Rows whose files the delete click asked for, in request order.
QList<int> tst_Selection::deletedRows() const
{
    QList<int> rows;
    for (const QByteArray& target : camera.targets()) {
        if (!target.startsWith(DeleteTarget)) {
            // A request that is not a delete is kept as -1, which no expected order contains, so a
            // stray request fails the comparison instead of passing unnoticed.
            rows << -1;
            continue;
        }
        const QByteArray name = target.mid(DeleteTarget.size());
        // Takes the digits between the leading letter and the dot: in "R139.MP4" the dot is at
        // index 4, so three characters from index 1 give 139.
        rows << name.mid(1, name.indexOf('.') - 1).toInt();
    }
    return rows;
}

void tst_Selection::clicks_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<QList<int>>("order");

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("2, 7, 4 with Ctrl")
        << 10 << Clicks{{2, ctrl}, {7, ctrl}, {4, ctrl}} << QList<int>{7, 4, 2};
    QTest::newRow("one row") << 10 << Clicks{{5, none}} << QList<int>{5};
    QTest::newRow("Shift range 1 to 3")
        << 10 << Clicks{{1, none}, {3, shift}} << QList<int>{3, 2, 1};
    QTest::newRow("range picked upwards")
        << 10 << Clicks{{8, none}, {6, shift}} << QList<int>{8, 7, 6};
    // The Ctrl-click on 4 is where the range starts, so Shift with Ctrl on 6 adds 4 to 6 and keeps
    // row 0; row 9 then joins them.
    QTest::newRow("range and single rows")
        << 10 << Clicks{{0, ctrl}, {4, ctrl}, {6, shift | ctrl}, {9, ctrl}}
        << QList<int>{9, 6, 5, 4, 0};
    QTest::newRow("Ctrl-click again drops a row")
        << 10 << Clicks{{2, ctrl}, {5, ctrl}, {2, ctrl}} << QList<int>{5};
    QTest::newRow("plain click starts over")
        << 10 << Clicks{{8, ctrl}, {1, ctrl}, {3, none}} << QList<int>{3};
    QTest::newRow("rows past 127")
        << 140 << Clicks{{3, ctrl}, {139, ctrl}, {128, ctrl}} << QList<int>{139, 128, 3};
}

void tst_Selection::clicks()
{
    QFETCH(int, rowCount);
    QFETCH(Clicks, clicks);
    QFETCH(QList<int>, order);

    const QStringList names = namesOf(rowCount);
    fillRows(window, names);
    for (const Click& click : clicks) {
        clickRow(window, click.row, click.modifiers);
    }
    deleteSelected();

    QCOMPARE(deletedRows(), order);
    // Every deleted row is gone and the others keep their order.
    QStringList left = names;
    for (const int row : order) {
        // Removing by index is right only because the order runs from the highest row down: with
        // 7, 4, 2, taking out 7 leaves 4 and 2 where they were. An ascending order would shift the
        // later rows and drop the wrong names.
        left.removeAt(row);
    }
    QCOMPARE(rowNames(window), left);
}

void tst_Selection::selectAllTicked()
{
    fillRows(window, namesOf(5));
    selectAll(window)->setChecked(true);
    QCOMPARE(table(window)->selectionModel()->selectedRows().size(), 5);
    deleteSelected();
    QCOMPARE(deletedRows(), QList<int>({4, 3, 2, 1, 0}));
    QCOMPARE(table(window)->rowCount(), 0);
}

void tst_Selection::untickingClears()
{
    fillRows(window, namesOf(5));
    selectAll(window)->setChecked(true);
    selectAll(window)->setChecked(false);
    QVERIFY2(table(window)->selectedRanges().isEmpty(), "unticking left rows selected");
    deleteSelected();
    // The list alone would not prove this, so the camera's log is checked too: an empty selection
    // must cause no request at all.
    QVERIFY2(camera.targets().isEmpty(), "a delete was sent with nothing selected");
    QCOMPARE(rowNames(window), namesOf(5));
}

void tst_Selection::selectAllReflectsSelection_data()
{
    QTest::addColumn<bool>("tickFirst");
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<bool>("keyA"); // Ctrl+A after the clicks
    QTest::addColumn<bool>("ticked");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Select All, then one row") << true << Clicks{{2, none}} << false << false;
    // All five rows are selected by the tick, so Ctrl on row 3 takes it out and leaves four, one
    // short of what keeps the box ticked.
    QTest::newRow("Select All, then Ctrl-click drops one")
        << true << Clicks{{3, ctrl}} << false << false;
    QTest::newRow("Ctrl+A") << false << Clicks{} << true << true;
    QTest::newRow("one row, then Ctrl+A") << false << Clicks{{2, none}} << true << true;
    QTest::newRow("Shift range over every row")
        << false << Clicks{{0, none}, {4, shift}} << false << true;
    QTest::newRow("Shift range over all but one")
        << false << Clicks{{0, none}, {3, shift}} << false << false;
    QTest::newRow("every row by Ctrl")
        << false << Clicks{{0, ctrl}, {1, ctrl}, {2, ctrl}, {3, ctrl}, {4, ctrl}} << false << true;
}

// The box is ticked exactly when every row is selected, however the
// selection was made; a row picked by hand after Select All unticks it and
// stays the only selected row.
void tst_Selection::selectAllReflectsSelection()
{
    QFETCH(bool, tickFirst);
    QFETCH(Clicks, clicks);
    QFETCH(bool, keyA);
    QFETCH(bool, ticked);

    // The click lists count on exactly five rows, 0 to 4: a range from 0 to 4 covers the table,
    // and one from 0 to 3 misses a row.
    fillRows(window, namesOf(5));
    if (tickFirst) {
        selectAll(window)->setChecked(true);
    }
    for (const Click& click : clicks) {
        clickRow(window, click.row, click.modifiers);
    }
    if (keyA) {
        QTest::keyClick(table(window), Qt::Key_A, Qt::ControlModifier);
    }
    QCOMPARE(selectAll(window)->isChecked(), ticked);
    // Testing tickFirst first matters: the plain "Ctrl+A" case has no clicks, and first() must not
    // be called on an empty list. The cases that tick first each have a click.
    if (tickFirst && clicks.first().modifiers == Qt::NoModifier) {
        QCOMPARE(table(window)->selectionModel()->selectedRows().size(), 1);
    }
    // Deleting the selected rows leaves no row selected: the box goes off.
    deleteSelected();
    QVERIFY2(!selectAll(window)->isChecked(), "Select All stayed ticked with no row selected");
}

void tst_Selection::emptyTableCollectsNothing()
{
    // The window is new from init() and no rows were filled in, so Select All is ticked here with
    // nothing to select.
    QCOMPARE(table(window)->rowCount(), 0);
    selectAll(window)->setChecked(true);
    deleteSelected();
    button(window, "pushButtonDownloadFile")->click();
    QVERIFY2(camera.targets().isEmpty(), "a request was sent for an empty table");
    // Finds only threads that have the window as an ancestor. The checks after it look for other
    // traces of a batch: a disabled button, progress text or a visible bar.
    QVERIFY2(window->findChildren<DownloadFileThread*>().isEmpty(), "a download was started");
    QVERIFY(button(window, "pushButtonDownloadFile")->isEnabled());
    QVERIFY(field(window, "lineEditDownloadProgress")->text().isEmpty());
    QVERIFY(!bar(window)->isVisible());
}

QTEST_MAIN(tst_Selection)
#include "tst_selection.moc"
