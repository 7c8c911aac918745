/*
 * Compares the main window's form with a constant table of its expected widgets and layouts, and
 * with fixed texts and sizes. The table drives several tests at once: it supplies the data rows
 * for the per-object checks, the expected set of object names and the expected creation order, so
 * a change to the form has to be made there too. Every test builds its own window, so no window
 * state passes from one to the next. The tests of name-based wiring and of object names run the
 * generated form class on other windows, apart from the program's own window class. Where silence
 * is part of the result, a message log is created before the window and read at the end.
 */
#include "MainWindow.h"
#include "MessageLog.h"
#include "TestEnvironment.h"
#include "WindowIcon.h"
#include "ui_MainWindow.h"

#include <QTimer>
#include <QTranslator>
#include <QtTest>

// The form as the user meets it: the widget tree, its layout, the texts at
// start, the size rules when the window is resized, the name-based wiring,
// and a window built as main() builds it.
class tst_MainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test pairs these slots by name: it calls tree_data() first, then runs tree() once for
    // each row added. The two names must be changed together, here and in the pairs below.
    void tree_data();
    void tree();
    void noOtherNamedObjects();
    void creationAndFocusOrder();
    void layoutSpacing_data();
    void layoutSpacing();
    void furniture();

    void startTexts_data();
    void startTexts();
    void startState();

    void resizing_data();
    void resizing();

    void objectName_data();
    void objectName();
    void slotsWiredByName_data();
    void slotsWiredByName();

    void builtLikeMain();
    void closingEndsEventLoop();
};

// A window with one slot per name-wired form signal, to see that setupUi
// joins each widget to the slot named after it.
class WiringProbe : public QMainWindow
{
    Q_OBJECT

public:
    // Holds one entry for each slot call, in order. A signal connected twice would leave two
    // entries, which the exact list comparison in slotsWiredByName() rejects.
    QStringList calls;

private slots:
    // Legacy names: the window's old slot names, which setupUi joins by name.
    void on_pushButtonLinkKELPY_clicked() { calls << "on_pushButtonLinkKELPY_clicked"; }
    void on_pushButtonEnterTFcard_clicked() { calls << "on_pushButtonEnterTFcard_clicked"; }
    void on_pushButtonDownloadFile_clicked() { calls << "on_pushButtonDownloadFile_clicked"; }
    void on_pushButtonDeleteFile_clicked() { calls << "on_pushButtonDeleteFile_clicked"; }
    void on_pushButtonDeleteAllFiles_clicked() { calls << "on_pushButtonDeleteAllFiles_clicked"; }
    void on_pushButtonFormatCard_clicked() { calls << "on_pushButtonFormatCard_clicked"; }
    void on_pushButtonCancelDownload_clicked() { calls << "on_pushButtonCancelDownload_clicked"; }
    void on_checkBoxSelectAllFiles_stateChanged(int state)
    {
        // The state is part of the entry, so the test sees the value that the signal carried as
        // well as the call itself.
        calls << QString("on_checkBoxSelectAllFiles_stateChanged(%1)").arg(state);
    }
};

namespace {

constexpr int StartWidth = 795;
constexpr int StartHeight = 712;
constexpr int Spacing = 6;
// Also the distance between the table and the edges of the central widget, which resizing() relies
// on.
constexpr int Margin = 11;

// The central area, depth first. A widget row names its parent widget and the
// layout that holds it; a layout row names the widget it is installed on (no
// holder) or the layout it was added to.
struct Node
{
    // Has to be unique in the table and in the window: it names the test row, and named() refuses
    // a name that two objects carry.
    const char* name;
    // The exact class: it is compared with the object's own class name, so a subclass would not
    // match.
    const char* className;
    // The name of the QObject parent. A nested layout has the layout around it as its parent, but
    // a widget in that layout has the widget that owns the layouts. So horizontalLayout_6 belongs
    // to horizontalLayout_13, while pushButtonLinkKELPY inside it belongs to centralWidget.
    const char* parent;
    const char* holder;
    // Position in the holder, counted from 0 over widgets and nested layouts together. Rows
    // without a holder do not use it.
    int index;
    Qt::Alignment alignment;
};

// The order of the rows matters: creationAndFocusOrder() takes it as the order in which the
// widgets are created. The table must also be complete, because tree() counts the rows of each
// holder and noOtherNamedObjects() accepts no other names than these and the furniture.
const Node Tree[] = {
    {"centralWidget", "QWidget", "MainWindow", "", 0, {}},
    {"verticalLayout_2", "QVBoxLayout", "centralWidget", "", 0, {}},
    {"horizontalLayout_13", "QHBoxLayout", "verticalLayout_2", "verticalLayout_2", 0, {}},
    {"horizontalLayout_6", "QHBoxLayout", "horizontalLayout_13", "horizontalLayout_13", 0, {}},
    {"pushButtonLinkKELPY", "QPushButton", "centralWidget", "horizontalLayout_6", 0, {}},
    {"lineEditLinkKELPY", "QLineEdit", "centralWidget", "horizontalLayout_6", 1, {}},
    {"horizontalLayout_12", "QHBoxLayout", "horizontalLayout_13", "horizontalLayout_13", 1, {}},
    {"label_language", "QLabel", "centralWidget", "horizontalLayout_12", 0, {}},
    {"comboBox", "QComboBox", "centralWidget", "horizontalLayout_12", 1, {}},
    {"groupBoxVersionInfo", "QGroupBox", "centralWidget", "verticalLayout_2", 1, {}},
    {"verticalLayout_3", "QVBoxLayout", "groupBoxVersionInfo", "", 0, {}},
    {"horizontalLayout_7", "QHBoxLayout", "verticalLayout_3", "verticalLayout_3", 0, {}},
    {"label_1", "QLabel", "groupBoxVersionInfo", "horizontalLayout_7", 0, {}},
    {"lineEditHardType", "QLineEdit", "groupBoxVersionInfo", "horizontalLayout_7", 1, {}},
    {"horizontalLayout_8", "QHBoxLayout", "verticalLayout_3", "verticalLayout_3", 1, {}},
    {"label_2", "QLabel", "groupBoxVersionInfo", "horizontalLayout_8", 0, {}},
    {"lineEditHardVer", "QLineEdit", "groupBoxVersionInfo", "horizontalLayout_8", 1, {}},
    {"horizontalLayout_9", "QHBoxLayout", "verticalLayout_3", "verticalLayout_3", 2, {}},
    {"label_3", "QLabel", "groupBoxVersionInfo", "horizontalLayout_9", 0, {}},
    {"lineEditSoftVer", "QLineEdit", "groupBoxVersionInfo", "horizontalLayout_9", 1, {}},
    {"horizontalLayout_10", "QHBoxLayout", "verticalLayout_3", "verticalLayout_3", 3, {}},
    {"label_4", "QLabel", "groupBoxVersionInfo", "horizontalLayout_10", 0, {}},
    {"lineEditProtocolVer", "QLineEdit", "groupBoxVersionInfo", "horizontalLayout_10", 1, {}},
    {"horizontalLayout_11", "QHBoxLayout", "verticalLayout_3", "verticalLayout_3", 4, {}},
    {"label_5", "QLabel", "groupBoxVersionInfo", "horizontalLayout_11", 0, {}},
    {"lineEditBootVer", "QLineEdit", "groupBoxVersionInfo", "horizontalLayout_11", 1, {}},
    {"groupBoxFile", "QGroupBox", "centralWidget", "verticalLayout_2", 2, {}},
    {"verticalLayout", "QVBoxLayout", "groupBoxFile", "", 0, {}},
    {"pushButtonEnterTFcard", "QPushButton", "groupBoxFile", "verticalLayout", 0, {}},
    {"horizontalLayout", "QHBoxLayout", "verticalLayout", "verticalLayout", 1, {}},
    {"pushButtonDownloadFile", "QPushButton", "groupBoxFile", "horizontalLayout", 0, {}},
    {"pushButtonDeleteFile", "QPushButton", "groupBoxFile", "horizontalLayout", 1, {}},
    {"pushButtonFormatCard", "QPushButton", "groupBoxFile", "horizontalLayout", 2, {}},
    {"pushButtonDeleteAllFiles", "QPushButton", "groupBoxFile", "horizontalLayout", 3, {}},
    {"horizontalLayout_3", "QHBoxLayout", "verticalLayout_2", "verticalLayout_2", 3, {}},
    {"lineEditDownloadLabel", "QLineEdit", "centralWidget", "horizontalLayout_3", 0,
     Qt::AlignRight},
    {"progressBarDownLoad", "QProgressBar", "centralWidget", "horizontalLayout_3", 1, {}},
    {"pushButtonCancelDownload", "QPushButton", "centralWidget", "horizontalLayout_3", 2, {}},
    {"lineEditDownloadProgress", "QLineEdit", "centralWidget", "horizontalLayout_3", 3,
     Qt::AlignLeft},
    {"checkBoxSelectAllFiles", "QCheckBox", "centralWidget", "horizontalLayout_3", 4,
     Qt::AlignRight},
    {"tableWidgetFileInfo", "QTableWidget", "centralWidget", "verticalLayout_2", 4, {}},
};

// The form's bars, the Details and Open report buttons and the folder display the window puts
// in its status bar, and the menu bar's Settings entry.
const QStringList Furniture = {"menuBar",
                               "mainToolBar",
                               "statusBar",
                               "pushButtonDownloadDetails",
                               "pushButtonOpenReport",
                               "labelDownloadFolder",
                               "pushButtonOpenFolder",
                               "labelArchiveProgress",
                               "pushButtonCancelArchive",
                               "actionSettings"};

// Finds the one object of this name in the whole tree below root, or root itself, which
// findChildren() does not return. The result is null when the name is absent or when more than one
// object below root carries it.
QObject* named(QObject* root, const QString& name)
{
    if (root->objectName() == name) {
        return root;
    }
    const QList<QObject*> found = root->findChildren<QObject*>(name);
    // findChild() would return the first of several matches and hide a duplicate name; counting
    // the matches turns a duplicate into a failure.
    return found.size() == 1 ? found.first() : nullptr;
}

} // namespace

// A failure here keeps Qt Test from running any of the test functions.
void tst_MainWindowForm::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_MainWindowForm::tree_data()
{
    // The row carries an index into the table, since a plain int can be a test column without
    // registering Node as a meta type.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(Tree)); ++i) {
        QTest::newRow(Tree[i].name) << i;
    }
}

// Checks one row against a fresh window: first the object's name and class, then its parent and
// its place in the holder, and last what the holder's layout records about that place.
void tst_MainWindowForm::tree()
{
    QFETCH(int, row);
    const Node& node = Tree[row];
    MainWindow window;

    QObject* object = named(&window, node.name);
    QVERIFY2(object, "no single object of this name");
    QCOMPARE(object->metaObject()->className(), node.className);
    // A null holder is read below as a row that has none. A misspelt holder name also ends up
    // null, but such a row then fails, because without a holder only a layout installed on its
    // widget or the window's central widget passes.
    QLayout* holder = qobject_cast<QBoxLayout*>(named(&window, node.holder));

    if (QLayout* layout = qobject_cast<QLayout*>(object)) {
        QCOMPARE(layout->parent()->objectName(), QString(node.parent));
        if (!holder) {
            QWidget* owner = qobject_cast<QWidget*>(layout->parent());
            // Having the widget as parent is not enough; the widget must also report this layout
            // as the one that arranges it.
            QVERIFY2(owner && owner->layout() == layout, "layout is not installed on its widget");
        } else {
            QCOMPARE(holder->indexOf(layout), node.index);
        }
    } else {
        QWidget* widget = qobject_cast<QWidget*>(object);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), QString(node.parent));
        if (holder) {
            QCOMPARE(holder->indexOf(widget), node.index);
        } else {
            // Only the centralWidget row gets here, as the other widget rows all name a holder.
            QCOMPARE(window.centralWidget(), widget);
        }
    }
    if (holder) {
        QBoxLayout* box = qobject_cast<QBoxLayout*>(holder);
        // With a stretch of 0, extra space is shared out by the size policies of the items, which
        // resizing() observes from outside.
        QCOMPARE(box->stretch(node.index), 0);
        QCOMPARE(box->itemAt(node.index)->alignment(), node.alignment);
        // Every position of the holder is taken by a row of the table.
        int items = 0;
        // Five rows name verticalLayout_2 as their holder, with indexes 0 to 4, so that layout
        // must count exactly 5 items. A spacer or an unlisted widget would make the count larger.
        for (const Node& other : Tree) {
            // One side is turned into a QString so that the characters are compared and not two
            // pointers.
            items += QString(other.holder) == node.holder ? 1 : 0;
        }
        QCOMPARE(box->count(), items);
    }
}

// Nothing else in the window carries a name that could be wired by mistake.
void tst_MainWindowForm::noOtherNamedObjects()
{
    MainWindow window;
    QStringList expected = Furniture;
    for (const Node& node : Tree) {
        expected << node.name;
    }
    QStringList found;
    // The window itself is not among its own descendants, so the name MainWindow is not expected
    // here.
    for (QObject* object : window.findChildren<QObject*>()) {
        const QString name = object->objectName();
        // Qt names its own helpers "qt_..." and the main window's layout.
        if (!name.isEmpty() && !name.startsWith("qt_") && object != window.layout()) {
            found << name;
        }
    }
    // Sorting takes creation order out of the comparison but keeps duplicates, so a name used
    // twice still shows as one entry too many.
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

// Widgets are created depth first, and with no tab order of its own the
// keyboard focus follows that order over the widgets that take it.
void tst_MainWindowForm::creationAndFocusOrder()
{
    MainWindow window;
    QStringList created;
    // findChildren() goes down into a child before it moves on to the next sibling, and lists
    // siblings in the order their parent holds them. That makes the result comparable with the
    // depth-first table.
    for (QObject* child : window.findChildren<QWidget*>()) {
        for (const Node& node : Tree) {
            if (child->objectName() == node.name) {
                created << node.name;
            }
        }
    }
    QStringList depthFirst;
    for (const Node& node : Tree) {
        // Layouts are no widgets, so their rows are left out. The class name ending tells them
        // apart, as in QVBoxLayout.
        if (!QString(node.className).endsWith("Layout")) {
            depthFirst << node.name;
        }
    }
    QCOMPARE(created, depthFirst);

    window.show();
    // Keyboard focus needs an active window, not just a visible one; without it focusWidget() in
    // the loop below could be null.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget* first = window.findChild<QWidget*>("pushButtonLinkKELPY");
    first->setFocus(Qt::TabFocusReason);
    QStringList tabbed;
    // Nine rounds for the nine names below. The name is taken before Tab is pressed, so the first
    // entry is the starting button and the effect of the last Tab is not recorded.
    for (int i = 0; i < 9; ++i) {
        tabbed << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The line edits are not in this list, so Tab has to pass over them. The Cancel button is
    // missing because it is hidden while no download runs, as startState() checks.
    const QStringList order = {
        "pushButtonLinkKELPY",      "comboBox",
        "pushButtonEnterTFcard",    "pushButtonDownloadFile",
        "pushButtonDeleteFile",     "pushButtonFormatCard",
        "pushButtonDeleteAllFiles", "checkBoxSelectAllFiles",
        "tableWidgetFileInfo",
    };
    QCOMPARE(tabbed, order);
}

// The rows come from the tree table, so a layout added there is tested here as well. For example,
// verticalLayout_2 has no holder and expects 11, while horizontalLayout_13 lies inside it and
// expects 0.
void tst_MainWindowForm::layoutSpacing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("margin");
    for (const Node& node : Tree) {
        if (QString(node.className).endsWith("Layout")) {
            // Layouts on a widget have margins of 11; nested ones have none.
            QTest::newRow(node.name) << node.name << (QString(node.holder).isEmpty() ? Margin : 0);
        }
    }
}

void tst_MainWindowForm::layoutSpacing()
{
    QFETCH(QString, name);
    QFETCH(int, margin);
    MainWindow window;
    QLayout* layout = window.findChild<QLayout*>(name);
    QVERIFY(layout);
    // A box layout without a spacing of its own answers with that of its parent layout or of the
    // style, which can differ between platforms.
    QCOMPARE(layout->spacing(), Spacing);
    QCOMPARE(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
}

void tst_MainWindowForm::furniture()
{
    MainWindow window;
    // The window is never shown in this test, so this is the size its constructor leaves, before
    // any window manager has a say.
    QCOMPARE(window.size(), QSize(StartWidth, StartHeight));
    // A size of 0 x 0 is Qt's value for no minimum set. The lower limit then comes from the
    // layouts' hints, which is what resizing() assumes.
    QVERIFY2(window.minimumSize() == QSize(0, 0), "the window has a minimum size of its own");
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // QMainWindow::menuBar() creates an empty bar when there is none. Looking up the named bar
    // first and comparing afterwards shows that the form's own bar is the one in use; the status
    // bar is handled the same way below.
    QMenuBar* menuBar = window.findChild<QMenuBar*>("menuBar");
    QVERIFY(menuBar);
    QCOMPARE(window.menuBar(), menuBar);
    // One entry, Settings, that opens the dialog at once (no menu under it).
    QCOMPARE(menuBar->actions().size(), 1);
    QCOMPARE(menuBar->actions().first()->objectName(), QString("actionSettings"));
    QCOMPARE(menuBar->actions().first()->text(), QString("Settings"));
    QVERIFY2(menuBar->actions().first()->menu() == nullptr, "the Settings entry has a menu");
    QCOMPARE(menuBar->geometry(), QRect(0, 0, StartWidth, 22));

    QToolBar* toolBar = window.findChild<QToolBar*>("mainToolBar");
    QVERIFY(toolBar);
    QCOMPARE(window.toolBarArea(toolBar), Qt::TopToolBarArea);
    QVERIFY2(toolBar->actions().isEmpty(), "the tool bar has actions");

    QStatusBar* statusBar = window.findChild<QStatusBar*>("statusBar");
    QVERIFY(statusBar);
    QCOMPARE(window.statusBar(), statusBar);
    // This covers temporary messages only, not the widgets that sit in the bar.
    QVERIFY(statusBar->currentMessage().isEmpty());
}

// Each row names an object, one of its properties and the expected value, so a single test body
// serves window titles, group box titles and plain texts.
void tst_MainWindowForm::startTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");

    // What the user sees at start (not the form's own texts).
    QTest::newRow("title") << "MainWindow"
                           << "windowTitle"
                           << "MainWindow";
    QTest::newRow("link") << "pushButtonLinkKELPY"
                          << "text"
                          << "Link Device";
    QTest::newRow("language") << "label_language"
                              << "text"
                              << "language:";
    QTest::newRow("version panel") << "groupBoxVersionInfo"
                                   << "title"
                                   << "Version Information";
    QTest::newRow("label_1") << "label_1"
                             << "text"
                             << "HardwareType:";
    QTest::newRow("label_2") << "label_2"
                             << "text"
                             << "HardwareVersion:";
    QTest::newRow("label_3") << "label_3"
                             << "text"
                             << "SoftwareVersion:";
    QTest::newRow("label_4") << "label_4"
                             << "text"
                             << "ProtocolVersion:";
    QTest::newRow("label_5") << "label_5"
                             << "text"
                             << "BootloaderVersion:";
    QTest::newRow("file panel") << "groupBoxFile"
                                << "title"
                                << "File Operate";
    QTest::newRow("browse") << "pushButtonEnterTFcard"
                            << "text"
                            << "Browse Files in Card";
    QTest::newRow("download") << "pushButtonDownloadFile"
                              << "text"
                              << "Download File";
    QTest::newRow("delete") << "pushButtonDeleteFile"
                            << "text"
                            << "Delete File";
    QTest::newRow("format") << "pushButtonFormatCard"
                            << "text"
                            << "Format Card";
    QTest::newRow("delete all") << "pushButtonDeleteAllFiles"
                                << "text"
                                << "Delete All Files";
    QTest::newRow("select all") << "checkBoxSelectAllFiles"
                                << "text"
                                << "Select All";
    QTest::newRow("cancel") << "pushButtonCancelDownload"
                            << "text"
                            << "Cancel";
    // The link field and the five version fields are filled by a link attempt and its result, so
    // before the first click they have to be empty.
    for (const char* field : {"lineEditLinkKELPY", "lineEditHardType", "lineEditHardVer",
                              "lineEditSoftVer", "lineEditProtocolVer", "lineEditBootVer",
                              "lineEditDownloadLabel", "lineEditDownloadProgress"}) {
        QTest::newRow(field) << field << "text"
                             << "";
    }
}

void tst_MainWindowForm::startTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QString, text);
    MainWindow window;
    // The title row asks for the window itself, which findChild() would not find.
    QObject* object = named(&window, name);
    QVERIFY(object);
    QCOMPARE(object->property(property.toLatin1().constData()).toString(), text);
}

void tst_MainWindowForm::startState()
{
    MainWindow window;
    QCOMPARE(window.objectName(), QString("MainWindow"));

    QComboBox* combo = window.findChild<QComboBox*>("comboBox");
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("English"));
    QCOMPARE(combo->itemText(1), QString("Chinese"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QString("English"));

    // Filling the combo box loaded no translation file.
    const QList<QTranslator*> translators = window.findChildren<QTranslator*>();
    // The window owns exactly one translator, and it stays empty until a language file is loaded
    // into it.
    QCOMPARE(translators.size(), 1);
    QVERIFY2(translators.first()->isEmpty(), "a translation was loaded at start");

    QProgressBar* progress = window.findChild<QProgressBar*>("progressBarDownLoad");
    QVERIFY(progress);
    // Nothing in an unshown window counts as visible, so the two visibility checks below would
    // prove nothing without this.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(!progress->isVisible(), "the progress bar is shown at start");
    QVERIFY2(!window.findChild<QWidget*>("pushButtonCancelDownload")->isVisible(),
             "the Cancel button is shown without a download");
    QCOMPARE(progress->value(), 24);
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
}

void tst_MainWindowForm::resizing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("start") << QSize(StartWidth, StartHeight);
    QTest::newRow("wider") << QSize(1400, StartHeight);
    QTest::newRow("much wider, taller") << QSize(2400, 1100);
    QTest::newRow("narrower") << QSize(560, StartHeight);
    // Far below what the contents allow, so this row tests the lower limit and not the width it
    // asks for.
    QTest::newRow("as narrow as it goes") << QSize(100, StartHeight);
    QTest::newRow("taller") << QSize(StartWidth, 1000);
}

// Whatever the window's size, the browse button is 359 px and the counter
// field 80 px wide, the caption field keeps its own fixed width, and only the
// table takes extra height.
void tst_MainWindowForm::resizing()
{
    QFETCH(QSize, size);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* label = window.findChild<QWidget*>("lineEditDownloadLabel");
    QWidget* table = window.findChild<QWidget*>("tableWidgetFileInfo");
    QWidget* version = window.findChild<QWidget*>("groupBoxVersionInfo");
    QWidget* file = window.findChild<QWidget*>("groupBoxFile");
    // These are taken at the start size, once the window is on screen and laid out; the
    // comparisons after the resize use them as the reference.
    const int labelWidth = label->width();
    const int tableHeight = table->height();
    const int versionHeight = version->height();
    const int fileHeight = file->height();

    window.resize(size);
    // Takes the larger value in each direction. If the hint were 480 x 500, for example, a request
    // for 100 x 712 would end at 480 x 712.
    const QSize reached = size.expandedTo(window.minimumSizeHint());
    // The window system may apply a resize later, so the size is polled and not compared once.
    QTRY_COMPARE(window.size(), reached);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. In a
    // central widget 600 px high, the margin of 11 puts it at 588. Polling also lets the layout
    // follow the new height before the sizes below are compared.
    QTRY_COMPARE(table->geometry().bottom(), window.centralWidget()->height() - Margin - 1);

    QCOMPARE(window.findChild<QWidget*>("pushButtonEnterTFcard")->width(), 359);
    QCOMPARE(window.findChild<QWidget*>("lineEditDownloadProgress")->width(), 80);
    QCOMPARE(label->width(), labelWidth);
    QVERIFY2(label->width() >= 140,
             qPrintable(QString("caption field is %1 px").arg(label->width())));
    // A fixed field takes its hint, or its minimum width where the font
    // makes the hint smaller.
    QCOMPARE(label->width(), label->sizeHint().expandedTo(label->minimumSize()).width());
    QCOMPARE(version->height(), versionHeight);
    QCOMPARE(file->height(), fileHeight);
    // The reference height belongs to a window 712 px high, so the table must gain the whole
    // difference: a height of 1000 adds 288 px to it, and 1100 adds 388.
    QCOMPARE(table->height(), tableHeight + reached.height() - StartHeight);
    // The table spans the column between the margins.
    QCOMPARE(table->width(), window.centralWidget()->width() - 2 * Margin);
}

void tst_MainWindowForm::objectName_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("name");
    // setupUi() gives its own name to a window that has none and leaves an existing name alone, as
    // the second row shows.
    QTest::newRow("unnamed") << ""
                             << "MainWindow";
    QTest::newRow("named") << "OperatorWindow"
                           << "OperatorWindow";
}

void tst_MainWindowForm::objectName()
{
    QFETCH(QString, preset);
    QFETCH(QString, name);
    // A plain QMainWindow is used so that the name can be set before setupUi() runs.
    QMainWindow window;
    window.setObjectName(preset);
    Ui_MainWindow form;
    form.setupUi(&window);
    QCOMPARE(window.objectName(), name);
    QCOMPARE(form.centralWidget->parent(), &window);
}

void tst_MainWindowForm::slotsWiredByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("call");
    for (const char* button :
         {"pushButtonLinkKELPY", "pushButtonEnterTFcard", "pushButtonDownloadFile",
          "pushButtonDeleteFile", "pushButtonDeleteAllFiles", "pushButtonFormatCard",
          "pushButtonCancelDownload"}) {
        // The expected entry follows Qt's naming rule for automatic connections:
        // pushButtonDeleteFile and its clicked signal give on_pushButtonDeleteFile_clicked.
        QTest::newRow(button) << button << QString("on_%1_clicked").arg(button);
    }
    // The box starts unchecked, so one click brings it to Qt::Checked, which is 2, and the
    // expected entry ends in (2).
    QTest::newRow("checkBoxSelectAllFiles")
        << "checkBoxSelectAllFiles"
        << QString("on_checkBoxSelectAllFiles_stateChanged(%1)").arg(Qt::Checked);
}

void tst_MainWindowForm::slotsWiredByName()
{
    QFETCH(QString, name);
    QFETCH(QString, call);
    // Created before setupUi(), so that a message printed while the slots are being joined is
    // among the lines read below.
    MessageLog log;
    WiringProbe window;
    Ui_MainWindow form;
    form.setupUi(&window);
    // connectSlotsByName complains about a slot that finds no widget.
    QVERIFY2(MessageLog::lines().isEmpty(), qPrintable(MessageLog::lines().join('\n')));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // QAbstractButton is the common base of the push buttons and the check box, so one body serves
    // all rows.
    QAbstractButton* button = window.findChild<QAbstractButton*>(name);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The whole list is compared: a missing connection leaves it empty, a double one gives two
    // entries, and a wrong one gives another slot's name.
    QCOMPARE(window.calls, QStringList{call});
}

// main() sets the title and the resource icon on the window it shows.
void tst_MainWindowForm::builtLikeMain()
{
    MessageLog log;
    MainWindow window;
    window.setWindowTitle("KELPY-DownLoad");
    window.setWindowIcon(WindowIcon::load(":/Images/appicon.png"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QString("KELPY-DownLoad"));
    // The title must also reach the native window. Its handle exists only once the window has been
    // created on screen, so this comes after show().
    QCOMPARE(window.windowHandle()->title(), QString("KELPY-DownLoad"));
    QVERIFY2(!window.isMaximized() && !window.isFullScreen(), "the window starts enlarged");
    QCOMPARE(window.size(), QSize(StartWidth, StartHeight));

    const QIcon icon = window.windowIcon();
    QVERIFY2(!icon.isNull(), "no window icon");
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY2(!sizes.isEmpty(), "the icon has no sizes");
    // An X server takes an icon property of a few MB at most; the full image
    // (2517 x 2591 pixels, 26 MB) would end the program's connection.
    for (const QSize& s : sizes) {
        QVERIFY2(s.width() <= WindowIcon::LargestSide && s.height() <= WindowIcon::LargestSide,
                 qPrintable(QString("icon size %1x%2").arg(s.width()).arg(s.height())));
    }
    // pixmap() keeps the proportions and stays within the size asked for. The image is slightly
    // taller than wide, so its height reaches the limit while its width comes to about 97 percent
    // of that; this is why only the height is compared.
    const QImage large =
        icon.pixmap(QSize(WindowIcon::LargestSide, WindowIcon::LargestSide)).toImage();
    QCOMPARE(large.height(), WindowIcon::LargestSide);
    QVERIFY2(large.hasAlphaChannel(), "the icon lost its alpha channel");
    // Having an alpha channel does not prove that it is used; the corner pixel must still be fully
    // transparent after the scaling.
    QCOMPARE(qAlpha(large.pixel(0, 0)), 0);
    QVERIFY2(WindowIcon::load(":/Images/no-such-icon.png").isNull(),
             "a missing image gives an icon");
    // Read last, so it also covers the load of the missing image just above, which has to give a
    // null icon without printing anything.
    QVERIFY2(MessageLog::lines().isEmpty(), qPrintable(MessageLog::lines().join('\n')));
}

// Closing the only window ends the event loop with status 0, and nothing is
// printed on the way out.
void tst_MainWindowForm::closingEndsEventLoop()
{
    // The log outlives the inner block. The window is destroyed at the end of that block, so
    // messages from its destructor are still counted.
    MessageLog log;
    {
        MainWindow window;
        window.setWindowTitle("KELPY-DownLoad");
        window.setWindowIcon(WindowIcon::load(":/Images/appicon.png"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Guards the test run only: if closing did not end the loop, fail
        // instead of hanging until the harness kills the process.
        QTimer guard;
        guard.setSingleShot(true);
        // The status of 99 comes back from exec() and fails the comparison with 0, so a loop ended
        // by the guard cannot pass for a normal end.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        // The zero timer fires only once exec() is running. Closing the window before that would
        // leave no running loop to end.
        QTimer::singleShot(0, &window, &QWidget::close);
        // By default QApplication quits when its last visible window closes, so the result also
        // shows that no other window keeps the program alive.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!window.isVisible());
    }
    QVERIFY2(MessageLog::lines().isEmpty(), qPrintable(MessageLog::lines().join('\n')));
}

// Creates the QApplication that widgets need and runs the tests. The moc file is included after it
// because both Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(tst_MainWindowForm)
#include "tst_mainwindowform.moc"
