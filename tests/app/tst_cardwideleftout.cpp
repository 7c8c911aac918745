/*
 * Drives the real window against a simulated camera and checks the words of the Format and Delete
 * All questions, their default and Escape buttons, and which requests reach the camera after No
 * and after Yes. Each case starts from one recording that is on the card, in the download folder
 * and in a manifest. Camera commands then raise the camera's count or add names to its list, so
 * the expected sentences follow from those extras alone. The simulator and its card folder outlive
 * a single case, so init() puts them back before it opens a window.
 */
#include "BenchWindow.h"
#include "CardWindow.h"
#include "ManifestFixture.h"

#include <QtTest>

using namespace CardWindow;

// Delete All and Format ask about the whole card, through the real window
// against the bench camera: the recordings the camera counts beyond its list
// and the names it lists that no row can show are never safe, the question
// says how many and why, and No is its default.
class tst_CardWideLeftOut : public QObject, public BenchWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void questionsSayWhatIsLeftOut_data();
    void questionsSayWhatIsLeftOut();
    void yesToTheQuestionFormats();
};

namespace {
// On the card, and verified in the download folder.
const char GoodName[] = "GOOD.MP4";
const QByteArray GoodBytes(3000, 'g');

// Compares only the end of each request target, so whatever comes before the command does not
// matter. An empty list gives false.
bool sentAny(const QList<QByteArray>& gets, const QByteArray& wanted)
{
    for (const QByteArray& target : gets) {
        if (target.endsWith(wanted)) {
            return true;
        }
    }
    return false;
}
} // namespace

void tst_CardWideLeftOut::initTestCase()
{
    QVERIFY2(startCamera(), qPrintable(failure()));
}

void tst_CardWideLeftOut::cleanupTestCase()
{
    QVERIFY2(camera.stop(), "the simulator did not end cleanly");
}

// Qt Test runs this before each data row too, so no row sees the extras or files of the one
// before.
void tst_CardWideLeftOut::init()
{
    // Written again each time because a format that went through removes it from the card.
    QVERIFY(TestEnvironment::writeFile(cardDir + "/" + GoodName, GoodBytes));
    // The folder is emptied before the copy and its manifest go in; later, it would take them away
    // as well.
    QDir(dcimFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(dcimFolder()));
    QVERIFY(TestEnvironment::writeFile(dcimFolder() + GoodName, GoodBytes));
    QVERIFY2(ManifestFixture::record(dcimFolder(), {GoodName}), "the manifest was not written");
    QVERIFY2(camera.command("list-names none") && camera.command("count-extra 0"),
             "the camera kept the last card's extras");
    QVERIFY2(openLinked(), "the window must show and take the link report");
}

void tst_CardWideLeftOut::cleanup()
{
    closeWindow();
}

void tst_CardWideLeftOut::questionsSayWhatIsLeftOut_data()
{
    QTest::addColumn<QList<QByteArray>>("commands"); // to the camera, before the browse
    QTest::addColumn<QString>("browsed");            // the status bar after the browse
    QTest::addColumn<QString>("state");              // the questions' first sentences

    // One real file plus 2 extra makes a count of 3 with 1 listed, so 3 - 1 = 2 are left out.
    QTest::newRow("the count above its list")
        << QList<QByteArray>{"count-extra 2"} << "Listed 1 of the 3 recordings the camera counts."
        << "2 of its 3 recordings are not safe yet. 2 recordings are not listed: the camera "
           "counts 3 recordings and lists 1.";
    // The first name is one byte over the 255 limit, %0A decodes to a line feed, and ".." and
    // "a/b.MP4" share the last reason: 1 + 1 + 2 = 4 unsafe, 5 with the good one.
    QTest::newRow("names no row can show")
        << QList<QByteArray>{"list-name " + QByteArray(256, 'L'), "list-name x%0Ay.MP4",
                             "list-name ..", "list-name a%2Fb.MP4"}
        << "Listed 1 of the 5 recordings the camera counts."
        << "4 of its 5 recordings are not safe yet. 1 recording cannot be downloaded: its name is "
           "longer than 255 bytes. 1 recording cannot be downloaded: its name holds a control "
           "character. 2 recordings cannot be downloaded: their names cannot be stored here.";
    QTest::newRow("nothing left out")
        << QList<QByteArray>{} << "1 recording on the card."
        << "Its one recording is safe: verified in the download folder.";
}

void tst_CardWideLeftOut::questionsSayWhatIsLeftOut()
{
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, browsed);
    QFETCH(QString, state);

    for (const QByteArray& command : commands) {
        QVERIFY2(camera.command(command), command.constData());
    }
    QVERIFY2(CardWindow::browse(window), "the browse did not end");
    QCOMPARE(rowNames(window), QStringList{GoodName});
    QCOMPARE(status(window), browsed);

    // Forgets the browse's requests, so the checks at the end see only what the two buttons
    // caused.
    camera.clear();
    BoxAnswerer boxes(window, BoxAnswerer::No);
    button(window, "pushButtonFormatCard")->click();
    // The first reading must end before the second click, as the questions are told apart by their
    // order: Format at 0, Delete All at 1.
    QVERIFY2(waitForCard(window), "the format's reading did not end");
    button(window, "pushButtonDeleteAllFiles")->click();
    QVERIFY2(waitForCard(window), "the delete all's reading did not end");
    QCOMPARE(boxes.questions().size(), 2);
    // A row without commands leaves nothing out, and only then does the question drop "anyway".
    const bool safe = commands.isEmpty();
    QCOMPARE(boxes.questions().at(0).text,
             state + (safe ? " Format the card?" : " Format anyway?"));
    QCOMPARE(boxes.questions().at(1).text,
             state + (safe ? " Delete all files on the card?" : " Delete all files anyway?"));
    for (const BoxAnswerer::Seen& question : boxes.questions()) {
        QVERIFY2(question.defaultButton == QMessageBox::No, "Yes is the question's default");
        QVERIFY2(question.escapeButton == QMessageBox::No, "Escape is not No");
    }
    QVERIFY2(!sentAny(camera.gets(), FormatTarget), "a format was sent after No");
    QVERIFY2(!sentAny(camera.gets(), DeleteAllTarget), "a delete all was sent after No");
    QVERIFY2(QFile::exists(cardDir + "/" + GoodName), "the card lost its recording");
}

// Yes to a question that says what is not safe goes ahead.
void tst_CardWideLeftOut::yesToTheQuestionFormats()
{
    // No browse follows here: the expected question can count 2 recordings only if Format reads
    // the card itself.
    QVERIFY(camera.command("count-extra 1"));
    camera.clear();
    BoxAnswerer boxes(window, BoxAnswerer::Yes);
    button(window, "pushButtonFormatCard")->click();
    // The box that says it is done comes after the camera's answer.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.messages().size(), 1, BrowseWaitMs);
    QVERIFY2(sentAny(camera.gets(), FormatTarget), "no format reached the camera");
    QCOMPARE(boxes.messages().first().text, QString("The card has been formatted."));
    QCOMPARE(boxes.questions().size(), 1);
    QCOMPARE(boxes.questions().first().text,
             QString("1 of its 2 recordings is not safe yet. 1 recording is not listed: the "
                     "camera counts 2 recordings and lists 1. Format anyway?"));
    QCOMPARE(table(window)->rowCount(), 0);
    QVERIFY2(!QFile::exists(cardDir + "/" + GoodName), "the card was not formatted");
}

QTEST_MAIN(tst_CardWideLeftOut)
#include "tst_cardwideleftout.moc"
