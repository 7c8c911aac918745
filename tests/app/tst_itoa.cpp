#include "MainWindow.h"
#include "TestEnvironment.h"

#include <QtTest>

#include <climits>

// Legacy name: the window keeps its slot itoa because this test pins it.
// itoa is a private slot; the test reaches it through the meta-object, as any
// caller outside the class would have to.
class tst_Itoa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void digits_data();
    void digits();

private:
    MainWindow* window = nullptr;
};

namespace {
// The longest text, 31 binary digits and its NUL, takes 32 bytes, which leaves 8 fill bytes to
// reveal an overrun.
constexpr int BufferSize = 40;
constexpr char Fill = '#';
} // namespace

void tst_Itoa::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    window = new MainWindow;
}

void tst_Itoa::cleanupTestCase()
{
    delete window;
}

void tst_Itoa::digits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("radix");
    // The whole buffer afterwards: the text, its NUL, then the untouched fill.
    // An empty "text" with untouched set means the buffer must stay as it was.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("untouched");

    QTest::newRow("255 hex") << 255 << 16 << QByteArray("ff") << false;
    QTest::newRow("1000 decimal") << 1000 << 10 << QByteArray("1000") << false;
    // Not the same as untouched: the first byte must become NUL.
    QTest::newRow("zero is empty") << 0 << 10 << QByteArray() << false;
    QTest::newRow("one binary") << 1 << 2 << QByteArray("1") << false;
    QTest::newRow("INT_MAX binary") << INT_MAX << 2 << QByteArray(31, '1') << false;
    QTest::newRow("INT_MAX decimal") << INT_MAX << 10 << QByteArray("2147483647") << false;
    QTest::newRow("35 radix 36") << 35 << 36 << QByteArray("z") << false;
    QTest::newRow("36 radix 36") << 36 << 36 << QByteArray("10") << false;
    // After z, i and k 1279 remains, less than 36 * 36 = 1296, so the fourth digit is a 0 that
    // must not be dropped.
    QTest::newRow("INT_MAX radix 36") << INT_MAX << 36 << QByteArray("zik0zj") << false;
    QTest::newRow("octal") << 8 << 8 << QByteArray("10") << false;
    QTest::newRow("negative") << -5 << 10 << QByteArray() << true;
    // Has a row of its own because -INT_MIN does not fit in an int.
    QTest::newRow("INT_MIN") << INT_MIN << 10 << QByteArray() << true;
    // Dividing by 1 never makes the value smaller, so radix 2 is the lowest that can work.
    QTest::newRow("radix 1") << 7 << 1 << QByteArray() << true;
    QTest::newRow("radix 0") << 7 << 0 << QByteArray() << true;
    QTest::newRow("radix 37") << 7 << 37 << QByteArray() << true;
    QTest::newRow("negative radix") << 7 << -10 << QByteArray() << true;
}

void tst_Itoa::digits()
{
    QFETCH(int, value);
    QFETCH(int, radix);
    QFETCH(QByteArray, text);
    QFETCH(bool, untouched);

    char buffer[BufferSize];
    memset(buffer, Fill, sizeof buffer);
    // A direct call has filled the buffer by the time it returns. The result is false when no slot
    // matches this name and these argument types.
    QVERIFY2(QMetaObject::invokeMethod(window, "itoa", Qt::DirectConnection, Q_ARG(int, value),
                                       Q_ARG(char*, buffer), Q_ARG(int, radix)),
             "itoa(int,char*,int) must be a slot of MainWindow");

    QByteArray expected(BufferSize, Fill);
    if (!untouched) {
        // For "ff" this replaces 3 bytes, f, f and NUL, and leaves 37 fill bytes.
        expected.replace(0, text.size() + 1, text + '\0');
    }
    // The length is given because the text would otherwise end at the first NUL.
    const QByteArray actual(buffer, BufferSize);
    QVERIFY2(actual == expected, qPrintable("buffer is " + actual.toPercentEncoding() +
                                            ", expected " + expected.toPercentEncoding()));
}

QTEST_MAIN(tst_Itoa)
#include "tst_itoa.moc"
