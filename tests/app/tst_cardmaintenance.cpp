#include "CardWindow.h"
#include "DownloadFileThread.h"
#include "MainWindow.h"
#include "ScriptedHttpPeer.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QtTest>

using namespace CardWindow;

namespace {
const QByteArray DeleteTarget = "/cgi-bin/hi3510/deletefile.cgi?&-name=sd/DCIM/100PELAG/";
const QByteArray DeleteAllTarget = "/cgi-bin/hi3510/deleteallfiles.cgi?";
const QByteArray FormatTarget = "/cgi-bin/hi3510/sdcommand.cgi?-format&-partition=1";
const QByteArray Success = "Success\r\n";

QStringList namesOf(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QString("F%1.MP4").arg(i);
    }
    return names;
}

QByteArray deleteOf(int row)
{
    return DeleteTarget + "F" + QByteArray::number(row) + ".MP4";
}
} // namespace

// Delete, delete all and format against a scripted camera: what is asked for,
// in which order, and what the table, the delete button and the message box
// show afterwards, for answers and for failures.
class tst_CardMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteSelected_data();
    void deleteSelected();
    void cardWide_data();
    void cardWide();
    void nothingWithoutLink_data();
    void nothingWithoutLink();

private:
    void select(const QList<int>& rows);

    ScriptedHttpPeer camera;
    MainWindow* window = nullptr;
};

void tst_CardMaintenance::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    TestEnvironment::writeLoopbackSettings({camera.port(), 9, 9});
    QCOMPARE(Settings::current().cameraPort, camera.port());
}

void tst_CardMaintenance::init()
{
    camera.clear();
    camera.setResponder([](const QByteArray&) { return ScriptedHttpPeer::ok(Success); });
    window = new MainWindow;
    QVERIFY2(showLinked(window), "the window must show and take the link report");
}

void tst_CardMaintenance::cleanup()
{
    delete window;
    window = nullptr;
}

void tst_CardMaintenance::select(const QList<int>& rows)
{
    for (const int row : rows) {
        clickRow(window, row, Qt::ControlModifier);
    }
}

void tst_CardMaintenance::deleteSelected_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("left");

    QTest::newRow("rows 3 and 8") << QList<int>{3, 8} << QList<int>{} << QList<int>{8, 3}
                                  << QList<int>{0, 1, 2, 4, 5, 6, 7, 9};
    // A failed request keeps its row; the run goes on with the next file.
    QTest::newRow("middle of three fails")
        << QList<int>{6, 1, 4} << QList<int>{4} << QList<int>{6, 4, 1}
        << QList<int>{0, 2, 3, 4, 5, 7, 8, 9};
    QTest::newRow("only file fails") << QList<int>{5} << QList<int>{5} << QList<int>{5}
                                     << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("last of two fails") << QList<int>{2, 7} << QList<int>{2} << QList<int>{7, 2}
                                       << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9};
    QTest::newRow("all fail") << QList<int>{0, 9} << QList<int>{0, 9} << QList<int>{9, 0}
                              << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

void tst_CardMaintenance::deleteSelected()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, failing);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, left);

    QSet<QByteArray> failingTargets;
    for (const int row : failing) {
        failingTargets << deleteOf(row);
    }
    camera.setResponder([failingTargets](const QByteArray& target) {
        return failingTargets.contains(target) ? ScriptedHttpPeer::dropped()
                                               : ScriptedHttpPeer::ok("anything");
    });
    const QStringList names = namesOf(10);
    fillRows(window, names);
    select(selected);
    button(window, "pushButtonDeleteFile")->click();

    QList<QByteArray> expected;
    for (const int row : order) {
        expected << deleteOf(row);
    }
    QCOMPARE(camera.targets(), expected);
    QStringList expectedRows;
    for (const int row : left) {
        expectedRows << names.at(row);
    }
    QCOMPARE(rowNames(window), expectedRows);
    // Whatever the last request did, the button works for the next run.
    QVERIFY2(button(window, "pushButtonDeleteFile")->isEnabled(),
             "the delete button stays disabled after the run");

    // And the next run goes out.
    camera.clear();
    camera.setResponder([](const QByteArray&) { return ScriptedHttpPeer::ok(Success); });
    table(window)->clearSelection();
    select({0});
    button(window, "pushButtonDeleteFile")->click();
    QCOMPARE(camera.targets(), QList<QByteArray>{DeleteTarget + names.at(left.first()).toLatin1()});
}

void tst_CardMaintenance::cardWide_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");

    const QString deleted = QString::fromUtf8("已删除卡内所有文件");
    const QString formatted = QString::fromUtf8("格式化卡成功");
    const struct
    {
        const char* tag;
        QByteArray button;
        QByteArray target;
        QString message;
    } operations[] = {
        {"delete all", "pushButtonDeleteAllFiles", DeleteAllTarget, deleted},
        {"format", "pushButtonFormatCard", FormatTarget, formatted},
    };
    for (const auto& op : operations) {
        const QByteArray tag(op.tag);
        QTest::newRow(tag + ", success")
            << op.button << op.target << false << Success << op.message;
        // Any other answer: no message, the table is emptied all the same.
        QTest::newRow(tag + ", no CR LF")
            << op.button << op.target << false << QByteArray("Success") << QString();
        QTest::newRow(tag + ", more after it")
            << op.button << op.target << false << QByteArray("Success\r\nSuccess\r\n") << QString();
        QTest::newRow(tag + ", failure text")
            << op.button << op.target << false << QByteArray("Failed\r\n") << QString();
        QTest::newRow(tag + ", empty")
            << op.button << op.target << false << QByteArray() << QString();
        // A failed request changes nothing.
        QTest::newRow(tag + ", request fails")
            << op.button << op.target << true << QByteArray() << QString();
    }
}

void tst_CardMaintenance::cardWide()
{
    QFETCH(QByteArray, buttonName);
    QFETCH(QByteArray, target);
    QFETCH(bool, fails);
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);

    camera.setResponder([=](const QByteArray&) {
        return fails ? ScriptedHttpPeer::dropped() : ScriptedHttpPeer::ok(reply);
    });
    fillRows(window, namesOf(4));

    QString title;
    QString text;
    QWidget* parent = nullptr;
    int rowsWhenShown = -1;
    MessageBoxCloser closer([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        rowsWhenShown = table(window)->rowCount();
    });
    button(window, buttonName.constData())->click();

    QCOMPARE(camera.targets(), QList<QByteArray>{target});
    if (message.isEmpty()) {
        QCOMPARE(closer.closed, 0);
    } else {
        QCOMPARE(closer.closed, 1);
        QCOMPARE(title, QString::fromUtf8("单击消息"));
        QCOMPARE(text, message);
        QCOMPARE(parent, window);
        QVERIFY2(rowsWhenShown == 4, "the table was emptied before the message was closed");
    }
    QCOMPARE(table(window)->rowCount(), fails ? 4 : 0);
}

void tst_CardMaintenance::nothingWithoutLink_data()
{
    QTest::addColumn<QByteArray>("buttonName");
    QTest::newRow("delete") << QByteArray("pushButtonDeleteFile");
    QTest::newRow("delete all") << QByteArray("pushButtonDeleteAllFiles");
    QTest::newRow("format") << QByteArray("pushButtonFormatCard");
    QTest::newRow("download") << QByteArray("pushButtonDownloadFile");
}

void tst_CardMaintenance::nothingWithoutLink()
{
    QFETCH(QByteArray, buttonName);

    fillRows(window, namesOf(4));
    select({1, 2});
    QVERIFY(setLinked(window, false));
    MessageBoxCloser closer([](QMessageBox*) {});
    button(window, buttonName.constData())->click();

    QVERIFY2(camera.targets().isEmpty(), "a request went out while the link was down");
    QCOMPARE(closer.closed, 0);
    QCOMPARE(rowNames(window), namesOf(4));
    QVERIFY(window->findChildren<DownloadFileThread*>().isEmpty());
    QVERIFY(button(window, buttonName.constData())->isEnabled());
}

QTEST_MAIN(tst_CardMaintenance)
#include "tst_cardmaintenance.moc"
