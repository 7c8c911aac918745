/*
 * Checks a main window's line edits and file table with Qt Test, by reading widget properties,
 * sending simulated input and comparing rendered pixels. Each test function runs once per row of
 * its _data slot, or once if it has none, between init(), which builds and shows a new window, and
 * cleanup(), which deletes it, so focus, selection and added rows don't carry over. Widgets are
 * reached by object name, and tests that need table content add it with fillRows(), since the
 * table starts empty. The delegate test doesn't use the window: it paints one cell through a style
 * that records the state it is given.
 */
#include "MainWindow.h"
#include "NoFocusDelegate.h"
#include "TestEnvironment.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QtTest>

// The display fields and the file table as LineEditsInit and
// TableWidgetItemInit leave them, seen on a shown window.
class tst_PanelInit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void displayField_data();
    void displayField();
    void displayFieldIgnoresUser_data();
    void displayFieldIgnoresUser();

    void tableSetUp();
    void tableLooks();
    void tableNeverEdits_data();
    void tableNeverEdits();
    void tableSelectsWholeRows_data();
    void tableSelectsWholeRows();
    void tableColumnsShareWidth_data();
    void tableColumnsShareWidth();

    void delegateClearsOnlyFocus_data();
    void delegateClearsOnlyFocus();

private:
    QTableWidget* table() const;
    // Expects an empty table: rows go in at indexes 0 to count - 1, so existing rows would be
    // pushed down.
    void fillRows(int count);

    // Owned by the fixture; valid only between init() and cleanup().
    MainWindow* window = nullptr;
};

namespace {

// Object names, used both for findChild() and as the data row tags, so a failure names its field.
const QStringList DisplayFields = {
    "lineEditLinkKELPY",   "lineEditHardType", "lineEditHardVer",       "lineEditSoftVer",
    "lineEditProtocolVer", "lineEditBootVer",  "lineEditDownloadLabel", "lineEditDownloadProgress",
};

const QColor SelectionColour(89, 153, 247);
constexpr int TextDarknessLimit = 40; // darkest text pixel; disabled grey is far lighter

// Records the option state of the last item that the style was asked to draw.
class ProbeStyle : public QProxyStyle
{
public:
    // Mutable because drawControl() is const in QStyle yet has to record what it saw.
    mutable QStyle::State lastState;
    mutable int drawn = 0;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            lastState = option->state;
            ++drawn;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

int darkestGrey(const QImage& image, const QRect& area)
{
    // 255 is white, so an empty area yields 255 and any darker pixel replaces it. The loops
    // include bottom() and right() because QRect counts both as inside.
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
        }
    }
    return darkest;
}

} // namespace

void tst_PanelInit::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_PanelInit::init()
{
    window = new MainWindow;
    window->show();
    // Geometry, focus and pixel checks need a window that is really on screen, so no test body
    // starts before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_PanelInit::cleanup()
{
    delete window;
    window = nullptr;
}

QTableWidget* tst_PanelInit::table() const
{
    return window->findChild<QTableWidget*>("tableWidgetFileInfo");
}

void tst_PanelInit::fillRows(int count)
{
    QTableWidget* t = table();
    for (int row = 0; row < count; ++row) {
        // The row must exist before setItem() can place anything in it. The table then owns the
        // items. Each text encodes its cell, so row 0, column 1 holds "r0c1", which
        // tableNeverEdits() relies on.
        t->insertRow(row);
        for (int column = 0; column < t->columnCount(); ++column) {
            t->setItem(row, column, new QTableWidgetItem(QString("r%1c%2").arg(row).arg(column)));
        }
    }
}

void tst_PanelInit::displayField_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : DisplayFields) {
        QTest::newRow(qPrintable(name)) << name;
    }
}

void tst_PanelInit::displayField()
{
    QFETCH(QString, name);
    QLineEdit* field = window->findChild<QLineEdit*>(name);
    QVERIFY2(field, "field missing");

    QVERIFY2(!field->isEnabled(), "a display field must be disabled");
    QCOMPARE(field->styleSheet(), QString("border:1px;background:transparent"));
    const QPalette palette = field->palette();
    // A disabled widget paints with the Disabled group, so setting the text colour for the active
    // state alone would still leave grey text. Comparing brushes covers the fill pattern and alpha
    // as well as the colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QVERIFY2(
            palette.brush(group, QPalette::Text) == QBrush(QColor(0, 0, 0, 255)),
            qPrintable(QString("Text of colour group %1 is not solid opaque black").arg(group)));
    }

    // Empty, the field shows nothing of its own: no frame, no base colour,
    // only what lies behind it (the pixels just left of it are background).
    QImage shot = window->grab().toImage();
    // The grab covers the whole window, so the field's rectangle is mapped into window
    // coordinates. These serve directly as image coordinates, which holds at a device pixel ratio
    // of 1.
    const QRect area(field->mapTo(window, QPoint(0, 0)), field->size());
    const QRgb behind = shot.pixel(area.left() - 3, area.center().y());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The match is exact and the first differing pixel ends the test. The message gives
            // its position relative to the field and both colours in hex.
            if (shot.pixel(x, y) != behind) {
                QFAIL(qPrintable(QString("pixel %1,%2 of the empty field is %3, behind it is %4")
                                     .arg(x - area.left())
                                     .arg(y - area.top())
                                     .arg(shot.pixel(x, y), 0, 16)
                                     .arg(behind, 0, 16)));
            }
        }
    }

    // With text, the text is black although the field is disabled.
    field->setText("HHHH");
    shot = window->grab().toImage();
    // One pixel darker than the limit is enough, since darkestGrey() returns the minimum: 39
    // passes, 40 fails.
    QVERIFY2(darkestGrey(shot, area) < TextDarknessLimit,
             qPrintable(QString("darkest text pixel is grey %1").arg(darkestGrey(shot, area))));
}

void tst_PanelInit::displayFieldIgnoresUser_data()
{
    displayField_data();
}

// The user can neither focus, select from nor type into a display field.
void tst_PanelInit::displayFieldIgnoresUser()
{
    QFETCH(QString, name);
    QLineEdit* field = window->findChild<QLineEdit*>(name);
    QVERIFY(field);
    field->setText("v1.00");
    window->activateWindow();
    // Only a widget in the active window can hold the focus. Without this wait the hasFocus()
    // checks below would pass even for a field that accepts focus.
    QVERIFY(QTest::qWaitForWindowActive(window));

    field->setFocus(Qt::OtherFocusReason);
    QVERIFY2(!field->hasFocus(), "setFocus gave the field the focus");
    // The clicks land 5 px from the left edge at mid height, over the text set above, so a field
    // that reacted would have a word to select.
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, field->height() / 2));
    QTest::mouseDClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, field->height() / 2));
    QVERIFY2(!field->hasFocus(), "a click gave the field the focus");
    QVERIFY2(!field->hasSelectedText(), "a double click selected text");
    QTest::keyClicks(field, "xyz");
    QCOMPARE(field->text(), QString("v1.00"));

    // Tabbing through the whole window never lands on a display field.
    QWidget* start = window->findChild<QWidget*>("pushButtonLinkKELPY");
    start->setFocus(Qt::TabFocusReason);
    QVERIFY(start->hasFocus());
    for (int i = 0; i < 30; ++i) {
        // Each Tab goes to whichever widget holds the focus at that moment, so the focus walks
        // along the chain. Thirty steps cover a full cycle of up to 30 stops.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != field, "tab reached the field");
    }
}

void tst_PanelInit::tableSetUp()
{
    QTableWidget* t = table();
    QVERIFY(t);
    QHeaderView* header = t->horizontalHeader();

    QCOMPARE(t->columnCount(), 4);
    QCOMPARE(t->rowCount(), 0);
    const QStringList labels = {"Name", "Date", "Size", "Duration"};
    for (int column = 0; column < labels.size(); ++column) {
        QVERIFY(t->horizontalHeaderItem(column));
        QCOMPARE(t->horizontalHeaderItem(column)->text(), labels.at(column));
    }
    QCOMPARE(header->defaultSectionSize(), 150);
    QVERIFY2(header->font().bold(), "header font is not bold");
    // bold() is also true for weights such as DemiBold, so the exact weight is compared too.
    QCOMPARE(int(header->font().weight()), int(QFont::Bold));
    QVERIFY2(!header->stretchLastSection(),
             "a stretched last section keeps its default width in a narrow window");
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Stretch);
    }
    QCOMPARE(t->verticalHeader()->defaultSectionSize(), 25);
    QCOMPARE(t->frameShape(), QFrame::NoFrame);
    QVERIFY2(t->verticalHeader()->isHidden(), "row numbers are shown");
    QVERIFY2(!t->showGrid(), "the grid is shown");
    QVERIFY2(dynamic_cast<NoFocusDelegate*>(t->itemDelegate()), "delegate is not NoFocusDelegate");
    QCOMPARE(t->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Equal minimum and maximum fix the height; the third check confirms that the layout applied
    // it.
    QCOMPARE(header->minimumHeight(), 30);
    QCOMPARE(header->maximumHeight(), 30);
    QCOMPARE(header->height(), 30);
    QCOMPARE(t->styleSheet(), QString("selection-background-color:rgb(89,153,247);"));
    QCOMPARE(header->styleSheet(), QString("QHeaderView::section{background:rgb(231,228,229);}"));
    QVERIFY2(!header->highlightSections(), "header sections are highlighted");

    // Added only after the rowCount() check above. New rows should take the vertical header's
    // default of 25.
    fillRows(3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(t->rowHeight(row), 25);
    }
}

// What the user sees: the selection colour across the whole selected row.
void tst_PanelInit::tableLooks()
{
    QTableWidget* t = table();
    fillRows(3);
    t->selectRow(1);
    QApplication::processEvents();
    const QImage shot = t->grab().toImage();
    // The header's colour is left to the header test above: the platform
    // style shades it from the style sheet's colour.
    QHeaderView* header = t->horizontalHeader();

    // Near the left edge of each cell of row 1, away from its text.
    const int y = header->height() + t->rowViewportPosition(1) + t->rowHeight(1) / 2;
    for (int column = 0; column < 4; ++column) {
        const QPoint spot(t->columnViewportPosition(column) + 1, y);
        QVERIFY2(QColor(shot.pixel(spot)) == SelectionColour,
                 qPrintable(QString("column %1 of the selected row is %2")
                                .arg(column)
                                .arg(QColor(shot.pixel(spot)).name())));
    }
    // Row 0 is not selected and shows no selection colour.
    const QPoint unselected(t->columnViewportPosition(0) + 1,
                            header->height() + t->rowViewportPosition(0) + 12);
    QVERIFY(QColor(shot.pixel(unselected)) != SelectionColour);
}

void tst_PanelInit::tableNeverEdits_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("double click") << "double click";
    QTest::newRow("typing") << "typing";
    QTest::newRow("F2") << "F2";
}

void tst_PanelInit::tableNeverEdits()
{
    QFETCH(QString, gesture);
    QTableWidget* t = table();
    fillRows(2);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    t->setFocus();
    // F2 and typing act on the current cell, so it is made the same cell that the double click
    // hits.
    t->setCurrentCell(0, 1);
    const QPoint cell = t->visualItemRect(t->item(0, 1)).center();

    if (gesture == "double click") {
        // visualItemRect() gives viewport coordinates, so mouse events go to the viewport, whereas
        // key events go to the table itself.
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    } else if (gesture == "typing") {
        QTest::keyClicks(t, "abc");
    } else {
        QTest::keyClick(t, Qt::Key_F2);
    }
    QApplication::processEvents();
    // Qt's default editor for text is a QLineEdit inside the viewport, and findChildren() searches
    // recursively, so an open editor would show up here.
    QVERIFY2(t->findChildren<QLineEdit*>().isEmpty(), "an editor was opened");
    QCOMPARE(t->item(0, 1)->text(), QString("r0c1"));
}

void tst_PanelInit::tableSelectsWholeRows_data()
{
    // The first three vectors run in parallel: entry i of each describes click i. The fourth lists
    // the rows selected after the last click.
    QTest::addColumn<QVector<int>>("clickRows");
    QTest::addColumn<QVector<int>>("clickColumns");
    QTest::addColumn<QVector<int>>("modifiers");
    QTest::addColumn<QVector<int>>("selected");

    QTest::newRow("one click") << QVector<int>{2} << QVector<int>{3} << QVector<int>{Qt::NoModifier}
                               << QVector<int>{2};
    QTest::newRow("click moves selection")
        << QVector<int>{0, 3} << QVector<int>{0, 1} << QVector<int>{Qt::NoModifier, Qt::NoModifier}
        << QVector<int>{3};
    QTest::newRow("control adds a row")
        << QVector<int>{0, 3} << QVector<int>{1, 2}
        << QVector<int>{Qt::NoModifier, Qt::ControlModifier} << QVector<int>{0, 3};
    // The plain click on row 1 sets the anchor and the shift click on row 4 extends from it,
    // giving rows 1 to 4 whatever the columns.
    QTest::newRow("shift adds a range")
        << QVector<int>{1, 4} << QVector<int>{0, 3}
        << QVector<int>{Qt::NoModifier, Qt::ShiftModifier} << QVector<int>{1, 2, 3, 4};
}

void tst_PanelInit::tableSelectsWholeRows()
{
    QFETCH(QVector<int>, clickRows);
    QFETCH(QVector<int>, clickColumns);
    QFETCH(QVector<int>, modifiers);
    QFETCH(QVector<int>, selected);

    QTableWidget* t = table();
    fillRows(6);
    for (int i = 0; i < clickRows.size(); ++i) {
        const QPoint cell = t->visualItemRect(t->item(clickRows[i], clickColumns[i])).center();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers[i]), cell);
    }
    // Unselected rows are checked too, so a selection that spreads too far fails as well.
    for (int row = 0; row < t->rowCount(); ++row) {
        const bool wanted = selected.contains(row);
        QVERIFY2(
            t->selectionModel()->isRowSelected(row, QModelIndex()) == wanted,
            qPrintable(
                QString("row %1 should %2be selected whole").arg(row).arg(wanted ? "" : "not ")));
    }
    // isRowSelected() is false for a partly selected row, which would pass as unselected above.
    // Counting items excludes that: four selected rows must give exactly 16 items.
    QCOMPARE(t->selectedItems().size(), selected.size() * 4);
}

void tst_PanelInit::tableColumnsShareWidth_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("start") << 795;
    QTest::newRow("wide") << 1600;
    QTest::newRow("narrow") << 700;
    // Narrower than four columns of the default 150 px.
    QTest::newRow("below four default columns") << 560;
    QTest::newRow("as narrow as it goes") << 200;
}

void tst_PanelInit::tableColumnsShareWidth()
{
    QFETCH(int, windowWidth);
    QTableWidget* t = table();
    window->resize(windowWidth, 712);
    // Resizing is asynchronous, so the width is polled. A request below the window's minimum is
    // held at that minimum, which is why the expected value is the larger of the two.
    QTRY_COMPARE(window->width(), qMax(windowWidth, window->minimumSizeHint().width()));
    // Waits for the layout to reach the table as well; column widths read earlier could belong to
    // the old size.
    QTRY_COMPARE(t->width(), window->centralWidget()->width() - 22);

    const int available = t->viewport()->width();
    int total = 0;
    for (int column = 0; column < 4; ++column) {
        total += t->columnWidth(column);
        // The division rounds down and the leftover pixels are spread over the columns. With 773
        // px, 773 / 4 is 193, so widths of 193 and 194 both pass.
        QVERIFY2(qAbs(t->columnWidth(column) - available / 4) <= 1,
                 qPrintable(QString("column %1 is %2 px of %3")
                                .arg(column)
                                .arg(t->columnWidth(column))
                                .arg(available)));
    }
    // The tolerance above could hide a small gap or overflow, so the sum must match exactly.
    QCOMPARE(total, available);
}

void tst_PanelInit::delegateClearsOnlyFocus_data()
{
    QTest::addColumn<int>("stateIn");
    QTest::addColumn<int>("stateOut");

    // Held as int because the values streamed into a row must have the column's declared type.
    const int focus = QStyle::State_HasFocus;
    const int enabled = QStyle::State_Enabled;
    const int selected = QStyle::State_Selected;
    const int active = QStyle::State_Active;
    QTest::newRow("focus only") << focus << 0;
    QTest::newRow("focus, selected, enabled, active")
        << (focus | selected | enabled | active) << (selected | enabled | active);
    QTest::newRow("selected without focus") << (selected | enabled) << (selected | enabled);
    QTest::newRow("mouse over and focus") << (focus | int(QStyle::State_MouseOver) | enabled)
                                          << (int(QStyle::State_MouseOver) | enabled);
    QTest::newRow("nothing") << 0 << 0;
}

// The delegate hands the style exactly the state it got, less State_HasFocus.
void tst_PanelInit::delegateClearsOnlyFocus()
{
    QFETCH(int, stateIn);
    QFETCH(int, stateOut);

    ProbeStyle* style = new ProbeStyle;
    QWidget view;
    // setStyle() doesn't take ownership, so the style is deleted by hand at the end. A delegate
    // that draws through the style of option.widget reaches the probe this way.
    view.setStyle(style);
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), "cell");

    QStyleOptionViewItem option;
    // initFrom() fills in rect and state from the widget, so both are set after it; otherwise the
    // widget's own flags would replace stateIn.
    option.initFrom(&view);
    option.rect = QRect(0, 0, 100, 25);
    option.state = QStyle::State(stateIn);
    option.widget = &view;

    QImage canvas(100, 25, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    NoFocusDelegate delegate;
    delegate.paint(&painter, option, model.index(0, 0));
    painter.end();

    // Checked first because an untouched lastState is 0, which would satisfy the rows expecting 0
    // even if nothing had been drawn.
    QCOMPARE(style->drawn, 1);
    QCOMPARE(int(style->lastState), stateOut);
    // Detaches the style first, so the view doesn't point to a deleted object when it is
    // destroyed.
    view.setStyle(nullptr);
    delete style;
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_PanelInit)
#include "tst_panelinit.moc"
