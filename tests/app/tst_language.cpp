/*
 * Checks that the window's texts, the questions before a card is erased, the fault messages and
 * the reports on stored copies come out right in English and Chinese, and turn back when the
 * language does. Each test gets a new window from init(), filled with texts that a switch must
 * leave alone. The window tests compare snapshot(), a map read from the widgets, with the maps
 * that english() and chinese() build from the translation table. The wording tests make their text
 * in a lambda and call it again after each choose(), because a text takes the language in force
 * when it is made.
 */
#include "BatchWords.h"
#include "CardCensus.h"
#include "CardQuestion.h"
#include "CardWords.h"
#include "CopySafety.h"
#include "DownloadOutcome.h"
#include "MainWindow.h"
#include "ManifestHistory.h"
#include "ManifestWords.h"
#include "MessageLog.h"
#include "OffloadWords.h"
#include "PlentyOfRoom.h"
#include "TestEnvironment.h"
#include "TranslationTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>

// The resource collection's own entry points, made by rcc. The program never
// calls them; this test does, to take the translation files away.
int qInitResources_resource();
// Both names end in the name of the collection, "resource", and both must be declared outside any
// namespace, because that is where rcc defines them.
int qCleanupResources_resource();

// Switching the language: the captions, the link state, the download's
// caption and the status bar follow the combo box; everything else on the
// window stays as it was.
class tst_Language : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsInEnglish();
    void englishChineseEnglish();
    void laterTextsFollowCurrentLanguage();
    void sameItemAgainDoesNothing();
    void unknownItemGivesEnglish();
    void missingFileFallsBackToEnglish_data();
    void missingFileFallsBackToEnglish();
    void cardQuestions_data();
    void cardQuestions();
    void cardWideLeftOut_data();
    void cardWideLeftOut();
    void faultWords_data();
    void faultWords();
    void copiesWords_data();
    void copiesWords();

private:
    using Texts = QMap<QString, QString>;
    Texts snapshot() const;
    static Texts english();
    static Texts chinese();
    void choose(const QString& item);
    // The window's own translator, which stays the property of the window; it can be looked at
    // only while the window exists.
    QTranslator* translator() const;

    // Owned by the test: made in init() and deleted in cleanup(), so nothing may hold on to it
    // from one test or data row to the next.
    MainWindow* window = nullptr;
    // Tells cleanup() that the collection was unregistered and has to be registered again before
    // the next window is made.
    bool resourcesRemoved = false;
};

namespace {

// Where each of rows 1 to 19 (and the Cancel button's, row 81) appears, as
// keys of snapshot().
const QMap<QString, int> RowOf = {
    {"label_language.text", 1},
    {"label_1.text", 2},
    {"label_2.text", 3},
    {"label_3.text", 4},
    {"label_4.text", 5},
    {"label_5.text", 6},
    {"pushButtonLinkKELPY.text", 7},
    {"pushButtonEnterTFcard.text", 8},
    {"pushButtonDownloadFile.text", 9},
    {"pushButtonDeleteFile.text", 10},
    {"pushButtonDeleteAllFiles.text", 11},
    {"pushButtonFormatCard.text", 12},
    {"checkBoxSelectAllFiles.text", 13},
    {"pushButtonCancelDownload.text", 81},
    {"pushButtonDownloadDetails.text", 151},
    {"pushButtonOpenReport.text", 584},
    {"pushButtonCancelArchive.text", 676},
    {"pushButtonOpenFolder.text", TranslationTable::numberOf("Open folder")},
    {"labelDownloadFolder.text", TranslationTable::numberOf("Folder: %1")},
    {"groupBoxFile.title", 14},
    {"groupBoxVersionInfo.title", 15},
    {"header.0", 16},
    {"header.1", 17},
    {"header.2", 18},
    {"header.3", 19},
    {"lineEditLinkKELPY.text", 21},
    {"lineEditDownloadLabel.text", 22},
    {"statusBar.message",
     TranslationTable::numberOf("Not linked to the vehicle: click Link Device first.")},
};

// The title has no entry in RowOf, so english() and chinese() both expect this same text.
const QString Title = QStringLiteral("KELPY-DownLoad");

// Widgets of the form; Qt's own helpers (menu and tool bar extension
// buttons, the combo box's line edit) are named "qt_..." or not at all.
bool ours(const QObject* object)
{
    // Without this filter, unnamed helpers would all share one key made of an empty name, and a
    // helper added by Qt would break the comparison.
    return !object->objectName().isEmpty() && !object->objectName().startsWith("qt_");
}

// Names every text that differs, for the failure message.
QString differences(const QMap<QString, QString>& actual, const QMap<QString, QString>& expected)
{
    QStringList lines;
    QStringList keys = actual.keys() + expected.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString& key : keys) {
        if (actual.value(key, "<none>") != expected.value(key, "<none>")) {
            lines << QString("%1: \"%2\", expected \"%3\"")
                         .arg(key, actual.value(key, "<none>"), expected.value(key, "<none>"));
        }
    }
    return lines.join("; ");
}

// A macro, not a function, because QVERIFY2 returns from the function it stands in: here it ends
// the test itself and reports the line of the call. Each argument is evaluated once, so snapshot()
// is not read a second time for the message. The do-while makes the whole a single statement that
// takes a semicolon.
#define COMPARE_TEXTS(actual, expected)                                                            \
    do {                                                                                           \
        const QMap<QString, QString> a_ = (actual);                                                \
        const QMap<QString, QString> e_ = (expected);                                              \
        QVERIFY2(a_ == e_, qPrintable(differences(a_, e_)));                                       \
    } while (false)

// Safe: the names given, in as many folders as given, whatever the size.
class NamedSafety : public CopySafety
{
public:
    // The names and the number of folders are independent: the folder count only feeds the
    // wording, such as "verified in 2 folders", and does not change which names are safe.
    NamedSafety(const QStringList& names, int folders) : safe(names), folders(folders) {}
    bool isSafe(const QString& name, qint64 size, const QDateTime& recorded) const override
    {
        Q_UNUSED(size);
        Q_UNUSED(recorded);
        // An exact match, so a name such as "A%1.MP4" is safe only if it is given in the same
        // spelling.
        return safe.contains(name);
    }
    int folderCount() const override { return folders; }

private:
    QStringList safe;
    int folders;
};

QStringList namesAtoZ(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // One capital letter per name: 3 gives A.MP4, B.MP4 and C.MP4. The count must stay at 26
        // or below to remain within the letters.
        names << QString("%1.MP4").arg(QChar('A' + i));
    }
    return names;
}

} // namespace

void tst_Language::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_Language::init()
{
    // Comes before the window is made, so that the window comes up with English chosen;
    // startsInEnglish() relies on no translation having been loaded by then.
    TestEnvironment::startInEnglish();
    window = new MainWindow;
    PlentyOfRoom::give(window);
    window->setWindowTitle(Title); // as main() does
    // Texts that other parts of the program put on the window meanwhile: a
    // link loss, versions, a download under way, and the status bar's answer
    // to a click on Delete File while the link is down.
    QVERIFY(QMetaObject::invokeMethod(window, "updateLinkedFlag", Q_ARG(bool, false)));
    // The link has to be reported down before this click, since the status bar message that
    // english() expects is the answer to a click without a link.
    window->findChild<QPushButton*>("pushButtonDeleteFile")->click();
    window->findChild<QLineEdit*>("lineEditHardType")->setText("A");
    window->findChild<QLineEdit*>("lineEditHardVer")->setText("v1.02");
    // This caption belongs to RowOf and must be translated by a switch, while the "1/3" next to it
    // must stay.
    window->findChild<QLineEdit*>("lineEditDownloadLabel")->setText("Download Progress:");
    window->findChild<QLineEdit*>("lineEditDownloadProgress")->setText("1/3");
    QTableWidget* table = window->findChild<QTableWidget*>("tableWidgetFileInfo");
    table->setRowCount(2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Each cell holds its own position, "0.0" to "1.3", so a cell that is moved, cleared
            // or swapped shows up in the comparison. The table takes ownership of the items.
            table->setItem(row, column,
                           new QTableWidgetItem(QString("%1.%2").arg(row).arg(column)));
        }
    }
    // Row 0 stays unselected, so the snapshot can show both a lost selection and one that has
    // moved.
    table->selectRow(1);
}

void tst_Language::cleanup()
{
    // QtTest calls cleanup() after each test and each data row, also after a failed check, so the
    // collection comes back even if the test ended early. Without this, later tests would find no
    // translation files.
    if (resourcesRemoved) {
        qInitResources_resource();
        resourcesRemoved = false;
    }
    delete window;
    // Leaves no dangling pointer between the delete and the next init().
    window = nullptr;
}

// Every text on the window, keyed by object name and property, plus the
// table's header labels, cells and selection and the combo box items.
tst_Language::Texts tst_Language::snapshot() const
{
    Texts texts;
    // The keys made here must match those in RowOf, english() and chinese(): object name and
    // property joined by a dot, or a fixed prefix with an index. A widget with a name of its own
    // that is added to the window appears here by itself and then needs an entry in the expected
    // texts.
    texts["window.title"] = window->windowTitle();
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (ours(label)) {
            texts[label->objectName() + ".text"] = label->text();
        }
    }
    // The common base class takes in push buttons and check boxes alike, so both get a ".text"
    // key.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (ours(button)) {
            texts[button->objectName() + ".text"] = button->text();
        }
    }
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        if (ours(box)) {
            texts[box->objectName() + ".title"] = box->title();
        }
    }
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (ours(field)) {
            texts[field->objectName() + ".text"] = field->text();
        }
    }
    QComboBox* combo = window->findChild<QComboBox*>("comboBox");
    for (int i = 0; i < combo->count(); ++i) {
        texts[QString("comboBox.item%1").arg(i)] = combo->itemText(i);
    }
    QTableWidget* table = window->findChild<QTableWidget*>("tableWidgetFileInfo");
    for (int column = 0; column < table->columnCount(); ++column) {
        // Needs a header item in each column; horizontalHeaderItem() returns null for a column
        // without one.
        texts[QString("header.%1").arg(column)] = table->horizontalHeaderItem(column)->text();
    }
    texts["statusBar.message"] = window->findChild<QStatusBar*>("statusBar")->currentMessage();
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            // Needs an item in each cell, which init() provides for its two rows of four columns.
            texts[QString("cell.%1.%2").arg(row).arg(column)] = table->item(row, column)->text();
        }
        // True only if the whole row is selected, which is what selectRow() does in init().
        texts[QString("selected.%1").arg(row)] =
            table->selectionModel()->isRowSelected(row, QModelIndex()) ? "yes" : "no";
    }
    return texts;
}

// The whole window in English, as init() leaves it.
tst_Language::Texts tst_Language::english()
{
    Texts texts;
    // Fills the translatable texts first; the lines after it add the fixed ones and complete the
    // folder label.
    for (auto it = RowOf.begin(); it != RowOf.end(); ++it) {
        texts[it.key()] = TranslationTable::source(it.value());
    }
    texts["window.title"] = Title;
    // The folder in force, shown under the home folder as the setting takes it.
    texts["labelDownloadFolder.text"] = texts["labelDownloadFolder.text"].arg("~/Desktop/DCIM");
    // The combo box items are not in RowOf: the language names read the same in both languages.
    texts["comboBox.item0"] = "English";
    texts["comboBox.item1"] = "Chinese";
    texts["lineEditHardType.text"] = "A";
    texts["lineEditHardVer.text"] = "v1.02";
    texts["lineEditSoftVer.text"] = "";
    texts["lineEditProtocolVer.text"] = "";
    texts["lineEditBootVer.text"] = "";
    // The archive's progress, empty while no archive runs.
    texts["labelArchiveProgress.text"] = "";
    texts["lineEditDownloadProgress.text"] = "1/3";
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            texts[QString("cell.%1.%2").arg(row).arg(column)] =
                QString("%1.%2").arg(row).arg(column);
        }
        // Mirrors the selectRow(1) in init(): "selected.0" is "no" and "selected.1" is "yes".
        texts[QString("selected.%1").arg(row)] = row == 1 ? "yes" : "no";
    }
    return texts;
}

// The same window in Chinese: the texts of RowOf change, nothing else.
tst_Language::Texts tst_Language::chinese()
{
    // Starting from the English map keeps the fixed texts, so a switch that touches one of them
    // makes the comparison fail.
    Texts texts = english();
    for (auto it = RowOf.begin(); it != RowOf.end(); ++it) {
        texts[it.key()] = TranslationTable::chinese(it.value());
    }
    // The loop above has overwritten the finished English label with a Chinese text that still
    // holds %1, so the folder has to be put in again.
    texts["labelDownloadFolder.text"] = texts["labelDownloadFolder.text"].arg("~/Desktop/DCIM");
    return texts;
}

void tst_Language::choose(const QString& item)
{
    QComboBox* combo = window->findChild<QComboBox*>("comboBox");
    // findText() matches the whole text and its case by default, so "Chinese" and "chinese" are
    // different items here; -1 means there is no such item.
    const int index = combo->findText(item);
    QVERIFY2(index >= 0, qPrintable("no item " + item));
    // The combo box signals a change only when the index differs from the current one, so choosing
    // the current item again triggers nothing.
    combo->setCurrentIndex(index);
}

QTranslator* tst_Language::translator() const
{
    return window->findChild<QTranslator*>();
}

void tst_Language::startsInEnglish()
{
    COMPARE_TEXTS(snapshot(), english());
    // The translator exists from the start but holds no file: the source texts are English
    // already, so the window needs no translation until the language is switched.
    QVERIFY2(translator() && translator()->isEmpty(), "a translation was read at start");
}

void tst_Language::englishChineseEnglish()
{
    // Started before the first switch, so that messages logged by any of the three switches are
    // seen by the check at the end.
    MessageLog log;
    const Texts start = snapshot();
    COMPARE_TEXTS(start, english());

    choose("Chinese");
    const Texts inChinese = snapshot();
    COMPARE_TEXTS(inChinese, chinese());
    QStringList changed;
    // The comparison with chinese() above would also pass for a row whose Chinese text equals its
    // English one. Gathering the keys that really changed rules that out.
    for (auto it = start.begin(); it != start.end(); ++it) {
        if (inChinese.value(it.key()) != it.value()) {
            changed << it.key();
        }
    }
    // Both lists are in key order, since QMap iterates sorted by key, so they can be compared
    // directly.
    QCOMPARE(changed, RowOf.keys());
    QCOMPARE(translator()->language(), QString("zh_CN"));

    choose("English");
    COMPARE_TEXTS(snapshot(), english());
    // The way back loads the English file; it does not merely drop the Chinese one. That sets this
    // state apart from the one at the start, where the translator is empty.
    QCOMPARE(translator()->language(), QString("en"));

    // A second round shows that loading the English file in between does not keep Chinese from
    // taking effect again.
    choose("Chinese");
    COMPARE_TEXTS(snapshot(), chinese());
    QVERIFY2(MessageLog::lines().isEmpty(), qPrintable(MessageLog::lines().join('\n')));
}

// Texts that the link panel and the download set later (rows 20 to 22) come
// out in the language chosen at that moment; the title never translates.
void tst_Language::laterTextsFollowCurrentLanguage()
{
    // Looks a text up as the window's own code would, in the context "MainWindow". The byte array
    // from toUtf8() is a temporary that lives until the end of the full expression, so the pointer
    // stays valid during the call.
    auto tr = [](int row) {
        return QCoreApplication::translate("MainWindow",
                                           TranslationTable::source(row).toUtf8().constData());
    };
    choose("Chinese");
    for (int row : {20, 21, 22}) {
        QCOMPARE(tr(row), TranslationTable::chinese(row));
    }
    QCOMPARE(window->windowTitle(), Title);
    choose("English");
    // Row 23 is looked up in English only; the Chinese loop above leaves it out.
    for (int row : {20, 21, 22, 23}) {
        QCOMPARE(tr(row), TranslationTable::source(row));
    }
}

void tst_Language::sameItemAgainDoesNothing()
{
    choose("English");
    // If the choice had taken effect, the English file would have been loaded and the translator
    // would no longer be empty. The texts alone could not show this, as they are English either
    // way.
    QVERIFY2(translator()->isEmpty(), "choosing the current item loaded a file");
    COMPARE_TEXTS(snapshot(), english());
}

// Anything but "Chinese" loads the English file.
void tst_Language::unknownItemGivesEnglish()
{
    QComboBox* combo = window->findChild<QComboBox*>("comboBox");
    // Going to Chinese first makes the effect visible: from English, a choice that did nothing
    // would leave the same texts.
    choose("Chinese");
    combo->addItem("chinese");
    choose("chinese");
    Texts expected = english();
    // addItem() appends, so after items 0 and 1 the new one is item 2, and the snapshot gains this
    // key.
    expected["comboBox.item2"] = "chinese";
    COMPARE_TEXTS(snapshot(), expected);
    QCOMPARE(translator()->language(), QString("en"));
}

void tst_Language::missingFileFallsBackToEnglish_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("chosen");
    // From start (nothing loaded), and with a file loaded that must not stay
    // in effect when the next load fails.
    QTest::newRow("choose Chinese") << QStringList() << "Chinese";
    // Here the file that fails to load is the English one. The Chinese texts already in effect
    // must still go, so the window reads English from its source texts.
    QTest::newRow("Chinese, then English") << QStringList{"Chinese"} << "English";
    QTest::newRow("Chinese, English, then Chinese")
        << QStringList{"Chinese", "English"} << "Chinese";
}

// The translation files are taken away by unregistering the whole compiled-in
// collection (a single file cannot be removed from it); the choice then
// falls back to English, silently.
void tst_Language::missingFileFallsBackToEnglish()
{
    QFETCH(QStringList, before);
    QFETCH(QString, chosen);
    for (const QString& item : before) {
        choose(item);
        // Proves that a file really was loaded before the files are taken away; otherwise the rows
        // with earlier choices would test the same as the first row.
        QVERIFY(!translator()->isEmpty());
    }

    // Checked before the removal, so that the absence checked afterwards comes from the removal
    // and not from a wrong path.
    QVERIFY(QFile::exists(":/translation/kelpy_chinese.qm"));
    qCleanupResources_resource();
    // Set at once, before the next check can end the test, because cleanup() relies on it to
    // register the collection again.
    resourcesRemoved = true;
    QVERIFY2(!QFile::exists(":/translation/kelpy_chinese.qm") &&
                 !QFile::exists(":/translation/kelpy_english.qm"),
             "the translation files are still registered");

    MessageLog log;
    choose(chosen);
    // The combo box keeps showing the item chosen, even when that is Chinese and the window reads
    // English.
    QCOMPARE(window->findChild<QComboBox*>("comboBox")->currentText(), chosen);
    // A failed load must leave the translator empty. If the earlier file stayed, "Chinese, then
    // English" would keep showing Chinese.
    QVERIFY2(translator()->isEmpty(), "the failed load left a translation in effect");
    COMPARE_TEXTS(snapshot(), english());
    QVERIFY2(MessageLog::lines().isEmpty(), qPrintable(MessageLog::lines().join('\n')));
}

void tst_Language::cardQuestions_data()
{
    QTest::addColumn<QString>("kind"); // "delete", "delete all" or "format"
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("safe");
    // Counts names that the listing refuses as not being text; they add to the card's total but
    // have no name to show.
    QTest::addColumn<int>("unlisted");
    QTest::addColumn<int>("folders");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    const QStringList twelve = namesAtoZ(12);
    QTest::newRow("format, all safe in 2 folders")
        << "format" << twelve << twelve << 0 << 2
        << "All 12 recordings are safe: verified in 2 folders. Format the card?"
        << QString::fromUtf8("卡内 12 个文件均已安全保存：已在 2 个文件夹中校验。格式化卡？");
    // mid(3) drops the first three names, so D.MP4 to L.MP4 are safe and A, B and C are the ones
    // to be named.
    QTest::newRow("format, 3 of 12 not safe")
        << "format" << twelve << QStringList(twelve.mid(3)) << 0 << 1
        << "3 of its 12 recordings are not safe yet: A.MP4, B.MP4, C.MP4. Format anyway?"
        << QString::fromUtf8(
               "卡内 12 个文件中有 3 个尚未安全保存：A.MP4、B.MP4、C.MP4。仍要格式化卡吗？");
    // A card with a single recording has a wording of its own instead of "1 of its 1 recordings".
    QTest::newRow("format, one, not safe")
        << "format" << namesAtoZ(1) << QStringList() << 0 << 1
        << "Its one recording is not safe yet: A.MP4. Format anyway?"
        << QString::fromUtf8("卡内唯一的文件尚未安全保存：A.MP4。仍要格式化卡吗？");
    // If names were put in before a later value, the %1 inside the name would be taken for a place
    // to fill. The name must come out unchanged in both languages.
    QTest::newRow("format, a name with a marker")
        << "format" << QStringList({"A%1.MP4"}) << QStringList() << 0 << 1
        << "Its one recording is not safe yet: A%1.MP4. Format anyway?"
        << QString::fromUtf8("卡内唯一的文件尚未安全保存：A%1.MP4。仍要格式化卡吗？");
    // With nothing on the card the question claims neither that recordings are safe nor that they
    // are not.
    QTest::newRow("format, empty card") << "format" << QStringList() << QStringList() << 0 << 1
                                        << "The card holds no recordings. Format the card?"
                                        << QString::fromUtf8("卡内没有文件。格式化卡？");
    // A name left out of the listing can never be matched: not safe.
    QTest::newRow("format, only an unlisted one not safe")
        << "format" << namesAtoZ(2) << namesAtoZ(2) << 1 << 1
        << "1 of its 3 recordings is not safe yet. 1 recording is not listed: its name is not "
           "valid "
           "UTF-8 text. Format anyway?"
        << QString::fromUtf8("卡内 3 个文件中有 1 个尚未安全保存。有 1 个文件未列出：其文件名不是"
                             "有效的 UTF-8 文本。仍要格式化卡吗？");
    // One folder is called "the download folder" in words; a number appears from two folders on,
    // as in the first row.
    QTest::newRow("delete all, one, safe")
        << "delete all" << namesAtoZ(1) << namesAtoZ(1) << 0 << 1
        << "Its one recording is safe: verified in the download folder. Delete all files on the "
           "card?"
        << QString::fromUtf8("卡内唯一的文件已安全保存：已在下载文件夹中校验。删除卡内所有文件？");
    // Five named, the sixth and the unlisted one counted.
    QTest::newRow("delete all, five named and more")
        << "delete all" << namesAtoZ(6) << QStringList() << 1 << 1
        << "7 of its 7 recordings are not safe yet: A.MP4, B.MP4, C.MP4, D.MP4, E.MP4 and 2 "
           "more. 1 recording is not listed: its name is not valid UTF-8 text. Delete all files "
           "anyway?"
        << QString::fromUtf8("卡内 7 个文件中有 7 个尚未安全保存：A.MP4、B.MP4、C.MP4、D.MP4、"
                             "E.MP4等，另有 2 个。有 1 个文件未列出：其文件名不是有效的 UTF-8 "
                             "文本。仍要删除卡内所有文件吗？");
    // Deleting a selection asks about the chosen recordings only, so these rows keep unlisted at 0
    // and the wording speaks of "selected" recordings, not of the card.
    QTest::newRow("delete, one safe")
        << "delete" << namesAtoZ(1) << namesAtoZ(1) << 0 << 1
        << "Delete the selected recording? It is safe: verified in the download folder."
        << QString::fromUtf8("删除选中的文件？该文件已安全保存：已在下载文件夹中校验。");
    QTest::newRow("delete, one not safe")
        << "delete" << namesAtoZ(1) << QStringList() << 0 << 1
        << "Delete the selected recording? It is not safe yet."
        << QString::fromUtf8("删除选中的文件？该文件尚未安全保存。");
    QTest::newRow("delete, all safe in 2 folders")
        << "delete" << namesAtoZ(3) << namesAtoZ(3) << 0 << 2
        << "Delete the 3 selected recordings? All of them are safe: verified in 2 folders."
        << QString::fromUtf8("删除选中的 3 个文件？这些文件均已安全保存：已在 2 个文件夹中校验。");
    // A.MP4 is safe and B.MP4 is not, so only the second is named although both are to be deleted.
    QTest::newRow("delete, 1 of 2")
        << "delete" << namesAtoZ(2) << namesAtoZ(1) << 0 << 1
        << "Delete the 2 selected recordings? 1 of them is not safe yet: B.MP4."
        << QString::fromUtf8("删除选中的 2 个文件？其中 1 个尚未安全保存：B.MP4。");
    // Names that look like the texts' own markers stay as they are.
    QTest::newRow("delete, names with markers")
        << "delete" << QStringList({"A%1.MP4", "B%2.MP4", "C.MP4"}) << QStringList({"C.MP4"}) << 0
        << 1 << "Delete the 3 selected recordings? 2 of them are not safe yet: A%1.MP4, B%2.MP4."
        << QString::fromUtf8("删除选中的 3 个文件？其中 2 个尚未安全保存：A%1.MP4、B%2.MP4。");
}

// The questions before a delete, a delete all and a format, as the window
// and kelpy-offload ask them, in each language.
void tst_Language::cardQuestions()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, names);
    QFETCH(QStringList, safe);
    QFETCH(int, unlisted);
    QFETCH(int, folders);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    QList<CopySafety::Recording> recordings;
    CameraClient::Listing listing;
    for (const QString& name : names) {
        // The size and the missing time are placeholders for the test: NamedSafety goes by the
        // name alone.
        recordings << CopySafety::Recording{name, 1000, QDateTime()};
        listing.names << name.toUtf8();
    }
    // The unlisted: names the list holds that are not text.
    for (int i = 0; i < unlisted; ++i) {
        // The byte 0xFF cannot occur in UTF-8, so this name fits the reason given with it.
        listing.refused << CameraClient::RefusedName{"\xff.MP4", CardFileName::Refusal::NotText};
    }
    // The count is set to what was listed, after the refused names are in, so no gap between count
    // and list is left to explain. With two names and one refused, the question speaks of 3
    // recordings.
    listing.counted = listing.listed();
    const NamedSafety safety(safe, folders);
    const auto question = [&] {
        if (kind == "delete") {
            // A question about a selection needs no census of the card; the other two kinds speak
            // of all its recordings and build one first.
            return CardQuestion::deleteFiles(recordings, safety);
        }
        const CardCensus card(listing, recordings, safety);
        return kind == "format" ? CardQuestion::format(card, safety)
                                : CardQuestion::deleteAll(card, safety);
    };
    QCOMPARE(question(), english);
    choose("Chinese");
    QCOMPARE(question(), chinese);
    choose("English");
    // Asked a third time to show that the text returns to English and that nothing of the Chinese
    // wording is kept.
    QCOMPARE(question(), english);
}

void tst_Language::cardWideLeftOut_data()
{
    using R = CardFileName::Refusal;
    QTest::addColumn<QString>("kind"); // "delete all" or "format"
    QTest::addColumn<int>("counted");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("safe");
    // The reasons travel as plain ints and are turned back into CardFileName::Refusal in the test.
    QTest::addColumn<QList<int>>("refused"); // a reason per refused name
    QTest::addColumn<int>("pastCapacity");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    // Five counted: one listed and safe, four refused, so "4 of its 5". A dot name and a name with
    // a separator share one sentence, so four reasons give three sentences with the counts 1, 1
    // and 2.
    QTest::newRow("format, one safe among four refused")
        << "format" << 5 << namesAtoZ(1) << namesAtoZ(1)
        << QList<int>{int(R::TooLong), int(R::ControlCharacter), int(R::DotName), int(R::Separator)}
        << 0
        << "4 of its 5 recordings are not safe yet. 1 recording cannot be downloaded: its name is "
           "longer than 255 bytes. 1 recording cannot be downloaded: its name holds a control "
           "character. 2 recordings cannot be downloaded: their names cannot be stored here. "
           "Format anyway?"
        << QString::fromUtf8(
               "卡内 5 个文件中有 4 个尚未安全保存。有 1 个文件无法下载：其文件名超过 "
               "255 字节。有 1 个文件无法下载：其文件名含有控制字符。有 2 "
               "个文件无法下载：其文件名无法在此处保存。仍要格式化卡吗？");
    // The camera counts 3 but lists 1, with no refused name to account for the rest. The 2 missing
    // ones cannot be matched to a copy and so count as not safe.
    QTest::newRow("format, the count above the list")
        << "format" << 3 << namesAtoZ(1) << namesAtoZ(1) << QList<int>{} << 0
        << "2 of its 3 recordings are not safe yet. 2 recordings are not listed: the camera "
           "counts 3 recordings and lists 1. Format anyway?"
        << QString::fromUtf8("卡内 3 个文件中有 2 个尚未安全保存。有 2 个文件未列出：相机记录了 3 "
                             "个文件，只列出了 1 个。仍要格式化卡吗？");
    // The same gap with one missing recording, which needs the singular in both the first and the
    // second sentence.
    QTest::newRow("format, one more counted than listed")
        << "format" << 2 << namesAtoZ(1) << namesAtoZ(1) << QList<int>{} << 0
        << "1 of its 2 recordings is not safe yet. 1 recording is not listed: the camera counts 2 "
           "recordings and lists 1. Format anyway?"
        << QString::fromUtf8("卡内 2 个文件中有 1 个尚未安全保存。有 1 个文件未列出：相机记录了 2 "
                             "个文件，只列出了 1 个。仍要格式化卡吗？");
    // With an empty list the wording says "lists none" instead of "lists 0", and the total of 1
    // selects the form for a single recording.
    QTest::newRow("delete all, one counted, none listed")
        << "delete all" << 1 << QStringList() << QStringList() << QList<int>{} << 0
        << "Its one recording is not safe yet. 1 recording is not listed: the camera counts 1 "
           "recording and lists none. Delete all files anyway?"
        << QString::fromUtf8("卡内唯一的文件尚未安全保存。有 1 个文件未列出：相机记录了 1 "
                             "个文件，一个也没有列出。仍要删除卡内所有文件吗？");
    // The named ones first, the left out counted among the more.
    QTest::newRow("delete all, a shown one and a counted one not safe")
        << "delete all" << 3 << namesAtoZ(2) << QStringList({"B.MP4"}) << QList<int>{} << 0
        << "2 of its 3 recordings are not safe yet: A.MP4 and 1 more. 1 recording is not listed: "
           "the camera counts 3 recordings and lists 2. Delete all files anyway?"
        << QString::fromUtf8("卡内 3 个文件中有 2 个尚未安全保存：A.MP4等，另有 1 个。有 1 "
                             "个文件未列出：相机记录了 3 个文件，只列出了 2 "
                             "个。仍要删除卡内所有文件吗？");
    // The reasons come interleaved, yet each kind must be gathered into one sentence with its
    // total, here 2 and 2, in the plural.
    QTest::newRow("format, refused names of two kinds, two each")
        << "format" << 4 << QStringList() << QStringList()
        << QList<int>{int(R::TooLong), int(R::ControlCharacter), int(R::TooLong),
                      int(R::ControlCharacter)}
        << 0
        << "4 of its 4 recordings are not safe yet. 2 recordings cannot be downloaded: their names "
           "are longer than 255 bytes. 2 recordings cannot be downloaded: their names hold control "
           "characters. Format anyway?"
        << QString::fromUtf8(
               "卡内 4 个文件中有 4 个尚未安全保存。有 2 个文件无法下载：其文件名超过 "
               "255 字节。有 2 个文件无法下载：其文件名含有控制字符。仍要格式化卡吗？");
    // The parts add up to the count: 1 listed, 2 refused and 2 past the capacity make 5. Only the
    // listed one is safe, which leaves 4 that are not.
    QTest::newRow("format, past the capacity and refused")
        << "format" << 5 << namesAtoZ(1) << namesAtoZ(1)
        << QList<int>{int(R::ControlCharacter), int(R::DotName)} << 2
        << "4 of its 5 recordings are not safe yet. 1 recording cannot be downloaded: its name "
           "holds a control character. 1 recording cannot be downloaded: its name cannot be "
           "stored here. 2 recordings are not listed: a list shows at most 9999 recordings. "
           "Format anyway?"
        << QString::fromUtf8("卡内 5 个文件中有 4 个尚未安全保存。有 1 "
                             "个文件无法下载：其文件名含有控制字符。有 1 "
                             "个文件无法下载：其文件名无法在此处保存。有 2 "
                             "个文件未列出：列表最多显示 9999 个文件。仍要格式化卡吗？");
    // The count is again one above the list, but the capacity accounts for it, so the question
    // gives that reason and not the camera's differing count.
    QTest::newRow("format, one past the capacity")
        << "format" << 2 << namesAtoZ(1) << namesAtoZ(1) << QList<int>{} << 1
        << "1 of its 2 recordings is not safe yet. 1 recording is not listed: a list shows at "
           "most 9999 recordings. Format anyway?"
        << QString::fromUtf8("卡内 2 个文件中有 1 个尚未安全保存。有 1 个文件未列出：列表最多显示 "
                             "9999 个文件。仍要格式化卡吗？");
}

// A card-wide question says every recording the rows leave out, and why,
// in each language.
void tst_Language::cardWideLeftOut()
{
    QFETCH(QString, kind);
    QFETCH(int, counted);
    QFETCH(QStringList, names);
    QFETCH(QStringList, safe);
    QFETCH(QList<int>, refused);
    QFETCH(int, pastCapacity);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    CameraClient::Listing listing;
    // Taken from the row, not worked out from the list as in cardQuestions(), because the gap
    // between the two is what several rows test.
    listing.counted = counted;
    QList<CopySafety::Recording> recordings;
    for (const QString& name : names) {
        recordings << CopySafety::Recording{name, 1000, QDateTime()};
        listing.names << name.toUtf8();
    }
    for (const int why : refused) {
        // The name itself does not matter here: the expected questions give the reason and the
        // number of such names, never the name.
        listing.refused << CameraClient::RefusedName{"x", CardFileName::Refusal(why)};
    }
    listing.pastCapacity = pastCapacity;
    const NamedSafety safety(safe, 1);
    const auto question = [&] {
        // Built anew on each call from the same listing, so only the language differs between the
        // three comparisons.
        const CardCensus card(listing, recordings, safety);
        return kind == "format" ? CardQuestion::format(card, safety)
                                : CardQuestion::deleteAll(card, safety);
    };
    QCOMPARE(question(), english);
    choose("Chinese");
    QCOMPARE(question(), chinese);
    choose("English");
    QCOMPARE(question(), english);
}

void tst_Language::faultWords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    const auto row = [](const char* kind, const QString& english, const char* chinese) {
        // The kind serves both as the row's name and as the key by which faultWords() picks its
        // case, so a row renamed here must be renamed there as well.
        QTest::newRow(kind) << QString(kind) << english << QString::fromUtf8(chinese);
    };
    // The camera answered, in a form that cannot be read: not "did not answer".
    row("delete all, unreadable reply",
        "The files on the card were not deleted: the camera's reply could not be read (a chunk "
        "size that cannot be read).",
        "卡内文件未删除：无法读取相机的应答（分块大小无法读取）。");
    row("download, unreadable reply",
        "the camera's reply could not be read (a chunk size that cannot be read)",
        "无法读取相机的应答（分块大小无法读取）");
    // The same sentence with another fault in brackets: the detail comes from the ReplyFault
    // value, not from the outcome's reason.
    row("download, no status line", "the camera's reply could not be read (no status line)",
        "无法读取相机的应答（没有状态行）");
    // An answer quoted byte for byte, and what it is not.
    row("format, success text and more",
        "The card was not formatted: the camera answered \"Success\\r\\n\\0junk\", which is not "
        "the success reply.",
        "卡未格式化：相机返回“Success\\r\\n\\0junk”，不是成功应答。");
    // Awaiting a count changes the ending of the sentence: "not a file count" here, "not the
    // success reply" in the row before.
    row("card not read, no count",
        "The card was not read: the camera answered \"Error\\r\\n\", which is not a file count.",
        "未能读取相机卡：相机返回“Error\\r\\n”，不是文件数量。");
    // A history's problem in words, never an error number.
    row("history, the folder a file",
        "The manifest in <folder> cannot be read: <folder> is not a folder",
        "<folder> 中的清单无法读取：<folder> 不是文件夹");
    row("generation, ascmhl a file",
        "The manifest in <folder> could not be written (ascmhl is not a folder): its copies are "
        "stored but not recorded, so not safe.",
        "<folder> 中的清单无法写入（ascmhl 不是文件夹）：其中的副本已存储但未记录，因此并不安全。");
    // Here the path named lies inside ascmhl, and the error says that the content is at fault and
    // not the access to it.
    row("generation, history no longer valid",
        "The manifest in <folder> could not be written (ascmhl/ascmhl_chain.xml is not a valid "
        "manifest file): its copies are stored but not recorded, so not safe.",
        "<folder> 中的清单无法写入（ascmhl/ascmhl_chain.xml "
        "不是有效的清单文件）：其中的副本已存储但未记录，因此并不安全。");
    row("generation, permission",
        "The manifest in <folder> could not be written (ascmhl: permission denied): its copies "
        "are stored but not recorded, so not safe.",
        "<folder> 中的清单无法写入（ascmhl：没有权限）：其中的副本已存储但未记录，因此并不安全。");
}

// Why a camera request, a download or a folder's history failed, as the
// window and kelpy-offload say it, in each language.
void tst_Language::faultWords()
{
    QFETCH(QString, kind);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    QTemporaryDir base;
    QVERIFY(base.isValid());
    // A file where the download folder should be.
    const QString folder = base.path() + "/dives";
    // Only opened and closed, which creates an empty file; its content does not matter, just that
    // the path is no folder.
    QFile file(folder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The temporary path is known only now, so the rows carry the marker "<folder>" and both
    // languages get the real path here.
    english.replace("<folder>", folder);
    chinese.replace("<folder>", folder);

    // Builds the fault and its words afresh on each call, so each language starts from the same
    // input.
    const auto said = [&] {
        CameraFault fault;
        // Both kinds stand for a reply that could not be read. The download row does not use this
        // fault: it passes the same BadChunkSize to BatchWords::reason() as a number.
        if (kind.startsWith("delete all") || kind.startsWith("download, unreadable")) {
            fault.kind = CameraFault::UnreadableReply;
            fault.reply = ReplyFault::BadChunkSize;
        }
        if (kind == "delete all, unreadable reply") {
            // The flag picks the action named in the sentence: false gives the files "not
            // deleted", true, as below, the card "not formatted".
            return CardWords::cardWideOutcome(false, fault);
        }
        if (kind == "download, unreadable reply") {
            return BatchWords::reason(DownloadOutcome::ReplyUnusable, int(ReplyFault::BadChunkSize),
                                      0);
        }
        if (kind == "download, no status line") {
            return BatchWords::reason(DownloadOutcome::ReplyUnusable, int(ReplyFault::NoStatusLine),
                                      0);
        }
        // From here on the fault stands for an answer that was read but was not the one awaited;
        // the manifest cases further down do not use it.
        fault.kind = CameraFault::UnexpectedAnswer;
        if (kind == "format, success text and more") {
            // The length is needed because of the null byte: 7 letters, 2 for the line end, the
            // null and 4 more make 14. Without it the array would end before the null, at 9 bytes,
            // and the junk would be lost.
            fault.answer = QByteArray("Success\r\n\0junk", 14);
            return CardWords::cardWideOutcome(true, fault);
        }
        if (kind == "card not read, no count") {
            fault.answer = "Error\r\n";
            // Set for this case alone; the format case above leaves the default, which yields the
            // words about the success reply.
            fault.awaited = CameraFault::FileCount;
            return CardWords::cardNotRead(fault);
        }
        if (kind == "history, the folder a file") {
            // A real read, not a made-up error: the file created above stands where the folder
            // should be, so the words come from what the read reports.
            return ManifestWords::unreadable(folder, ManifestHistory::read(folder));
        }
        if (kind == "generation, ascmhl a file") {
            // The error number is passed in directly, so nothing has to be written to get the
            // message. ENOTDIR must come out as "is not a folder".
            return ManifestWords::notWritten(folder, "ascmhl", ENOTDIR);
        }
        if (kind == "generation, history no longer valid") {
            // EBADMSG stands for a manifest file that is not valid, and the path inside the folder
            // is the one named.
            return ManifestWords::notWritten(folder, "ascmhl/ascmhl_chain.xml", EBADMSG);
        }
        // The case that is left, "generation, permission". A kind that matches none of the tests
        // above also ends here, so a new row needs a branch of its own before this line.
        return ManifestWords::notWritten(folder, "ascmhl", EACCES);
    };
    QCOMPARE(said(), english);
    choose("Chinese");
    QCOMPARE(said(), chinese);
    choose("English");
    QCOMPARE(said(), english);
}

void tst_Language::copiesWords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");

    const auto row = [](const char* kind, const QString& english, const char* chinese) {
        // copiesWords() reads words out of the kind, such as "backup", "two", "more", "changed",
        // "checked" and "no good copy", to build its outcomes. Rewording a row's name can
        // therefore change what is tested.
        QTest::newRow(kind) << QString(kind) << english << QString::fromUtf8(chinese);
    };
    // The middle dot with a space on each side that joins the parts of a summary or line; the
    // Chinese texts carry it written out.
    const QString dot = QString::fromUtf8(" \u00b7 ");
    // Fetched again for the backup alone: counted there, never "already
    // downloaded".
    row("summary, two for the backup alone",
        "Downloaded 0 of 2" + dot + "2 copied to the backup folder",
        "已下载 0 个（共 2 个） · 2 个已复制到备份文件夹");
    row("line, for the backup alone",
        "F1.MP4: copied to the backup folder; the download folder had it",
        "F1.MP4：已复制到备份文件夹；下载文件夹中已有");
    // Differs from the row above only in the "(checked)" at the end, which appears when the copy
    // in the download folder was compared and not just found in its record.
    row("line, for the backup alone, checked in the download folder",
        "F1.MP4: copied to the backup folder; the download folder had it (checked)",
        "F1.MP4：已复制到备份文件夹；下载文件夹中已有（已比对）");
    // A recorded copy that reads back other than its record, and where the
    // good copy is.
    row("summary, changed in the download folder",
        "Downloaded 1 of 1" + dot +
            "the copy under F1.MP4 differs from its record (disk fault?); the good copy is now "
            "F1-1.MP4",
        "已下载 1 个（共 1 个） · F1.MP4 下的副本与其记录不符（磁盘故障？）；完好的副本现为 "
        "F1-1.MP4");
    row("line, changed in the download folder",
        "F1.MP4: stored as F1-1.MP4" + dot +
            "the copy under F1.MP4 differs from its record (disk fault?); the good copy is now "
            "F1-1.MP4",
        "F1.MP4：已存为 F1-1.MP4 · F1.MP4 下的副本与其记录不符（磁盘故障？）；完好的副本现为 "
        "F1-1.MP4");
    // Nothing was new for the download folder, hence 0 of 1, yet the file was copied to the
    // backup. The words say "there" so that the good copy is not looked for in the download
    // folder.
    row("summary, changed in the backup",
        "Downloaded 0 of 1" + dot + "1 copied to the backup folder" + dot +
            "the copy under F1.MP4 in the backup folder differs from its record (disk fault?); "
            "the good copy there is now F1-1.MP4",
        "已下载 0 个（共 1 个） · 1 个已复制到备份文件夹 · 备份文件夹中 F1.MP4 "
        "下的副本与其记录不符（磁盘故障？）；那里完好的副本现为 F1-1.MP4");
    // The download failed as well, so the line gives the failure first and then the changed copy,
    // without naming a good one.
    row("line, changed in the download folder, no good copy",
        "F1.MP4: failed: the copy on the disk differs from what the camera sent (disk fault?)" +
            dot +
            "the copy under F1.MP4 differs from its record (disk fault?); no good copy was "
            "stored",
        "F1.MP4：失败：磁盘上的副本与相机发送的数据不一致（磁盘故障？） · F1.MP4 "
        "下的副本与其记录不符（磁盘故障？）；未存储完好的副本");
    row("line, changed in the backup, no good copy",
        "F1.MP4: failed: the copy on the disk differs from what the camera sent (disk fault?)" +
            dot +
            "the copy under F1.MP4 in the backup folder differs from its record (disk fault?); "
            "no good copy was stored there",
        "F1.MP4：失败：磁盘上的副本与相机发送的数据不一致（磁盘故障？） · 备份文件夹中 F1.MP4 "
        "下的副本与其记录不符（磁盘故障？）；那里未存储完好的副本");
    // Four files changed but only three are named; the fourth is counted in "1 more", which keeps
    // the summary from growing with each changed file.
    row("summary, more changed than it names",
        "Downloaded 4 of 4" + dot +
            "the copy under F1.MP4 differs from its record (disk fault?); the good copy is now "
            "F1-1.MP4" +
            dot +
            "the copy under F2.MP4 differs from its record (disk fault?); the good copy is now "
            "F2-1.MP4" +
            dot +
            "the copy under F3.MP4 differs from its record (disk fault?); the good copy is now "
            "F3-1.MP4" +
            dot + "1 more changed on the disk",
        "已下载 4 个（共 4 个） · F1.MP4 下的副本与其记录不符（磁盘故障？）；完好的副本现为 "
        "F1-1.MP4 · F2.MP4 下的副本与其记录不符（磁盘故障？）；完好的副本现为 F2-1.MP4 · "
        "F3.MP4 下的副本与其记录不符（磁盘故障？）；完好的副本现为 F3-1.MP4 · 另有 1 "
        "个在磁盘上已改变");
}

// What a batch stored per folder, as the summary, Details and kelpy-offload
// word it, in each language.
void tst_Language::copiesWords()
{
    QFETCH(QString, kind);
    QFETCH(QString, english);
    QFETCH(QString, chinese);

    // A non-empty changed names the older copy that no longer matches its record; localName is
    // then the name of the new copy beside it.
    const auto copy = [](DownloadOutcome::CopyState state, const QString& name,
                         const QString& changed = QString()) {
        BatchOutcome::Copy one;
        one.state = state;
        one.localName = name;
        one.changed = changed;
        return one;
    };
    // The number counts from 1, as in the file names, and the index from 0: number 1 gives F1.MP4
    // with index 0.
    const auto file = [](int number, DownloadOutcome::Result result,
                         DownloadOutcome::Reason reason) {
        BatchOutcome outcome;
        outcome.index = number - 1;
        outcome.name = QString("F%1.MP4").arg(number);
        outcome.localName = outcome.name;
        outcome.result = result;
        outcome.reason = reason;
        return outcome;
    };
    QVector<BatchOutcome> outcomes;
    const bool backup = kind.contains("backup");
    const bool failed = kind.contains("no good copy");
    // "summary, more changed than it names" gives 4 files, "summary, two for the backup alone"
    // gives 2 and the other kinds 1.
    const int count = kind.contains("more") ? 4 : kind.contains("two") ? 2 : 1;
    for (int number = 1; number <= count; ++number) {
        const QString name = QString("F%1.MP4").arg(number);
        // The name a new copy takes when the first is occupied: F1-1.MP4 next to F1.MP4.
        const QString beside = QString("F%1-1.MP4").arg(number);
        BatchOutcome outcome;
        if (kind.contains("changed")) {
            // What became of the new copy: stored under the name beside the changed one, or not
            // stored at all in the "no good copy" rows.
            const DownloadOutcome::CopyState good =
                failed ? DownloadOutcome::NoCopy : DownloadOutcome::Stored;
            if (failed) {
                outcome = file(number, DownloadOutcome::Failed, DownloadOutcome::CopyDiffers);
            } else {
                outcome =
                    file(number,
                         backup ? DownloadOutcome::AlreadyDownloaded : DownloadOutcome::Downloaded,
                         DownloadOutcome::NoReason);
            }
            if (backup) {
                outcome.folderCount = 2;
                // The order of the copies is the order of the folders: download folder first,
                // backup second. The first is intact, and the second carries the changed name.
                outcome.copies = {copy(DownloadOutcome::Recorded, name), copy(good, beside, name)};
            } else {
                // The outcome's own name has to follow the new copy, which is what makes the line
                // read "stored as F1-1.MP4".
                outcome.localName = beside;
                outcome.copies = {copy(good, beside, name)};
            }
        } else {
            const bool checked = kind.contains("checked");
            outcome =
                file(number, DownloadOutcome::AlreadyDownloaded,
                     checked ? DownloadOutcome::AlreadyThereChecked : DownloadOutcome::NoReason);
            // The rows that are not about a changed copy all concern the backup alone, so two
            // folders are given without looking at the flag.
            outcome.folderCount = 2;
            outcome.copies = {
                copy(checked ? DownloadOutcome::Checked : DownloadOutcome::Recorded, name),
                copy(DownloadOutcome::Stored, name)};
        }
        // One bit per folder, in the order of the copies. A recorded and a stored copy give 1 + 2
        // = 3, a recorded one with no copy in the backup gives 1, and a single missing copy gives
        // 0.
        outcome.verifiedFolders = 0;
        for (int i = 0; i < outcome.copies.size(); ++i) {
            if (outcome.copies.at(i).state != DownloadOutcome::NoCopy) {
                outcome.verifiedFolders |= 1 << i;
            }
        }
        outcomes << outcome;
    }
    const auto said = [&] {
        // A summary covers all the outcomes, a line only the first; the rows for lines build just
        // one outcome, so none is passed over.
        return kind.startsWith("summary") ? BatchWords::summary(outcomes, false)
                                          : OffloadWords::outcomeLine(outcomes.first());
    };
    QCOMPARE(said(), english);
    // The outcomes hold states and names but no sentences, so the same ones can be worded again
    // after each switch.
    choose("Chinese");
    QCOMPARE(said(), chinese);
    choose("English");
    QCOMPARE(said(), english);
}

QTEST_MAIN(tst_Language)
#include "tst_language.moc"
