/*
 * Table-driven tests pin three rules for the raw bytes of a file name: which names are accepted,
 * how a name is written into a URL, and which names come through a conversion to text unchanged.
 * Qt Test runs the slot ending in _data first to fill a table, then calls the slot of the same
 * name once for each row. The rows share no state, so their order does not matter. Names are held
 * as QByteArray rather than QString so that bytes that are not valid UTF-8 can be tried too.
 */
#include "CardFileName.h"

#include <QtTest>

class tst_CardFileName : public QObject
{
    Q_OBJECT

private slots:
    void isSafe_data();
    void isSafe();
    void toUrl_data();
    void toUrl();
    void isFaithfulText_data();
    void isFaithfulText();
};

void tst_CardFileName::isFaithfulText_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("faithful");

    QTest::newRow("ASCII") << QByteArray("A.MP4") << true;
    QTest::newRow("Chinese") << QByteArray("\xe6\xb5\xb7.MP4") << true;
    // A U+FFFD that is really part of the name is valid text, so merely finding that character
    // after decoding must not make a name unfaithful.
    QTest::newRow("U+FFFD written out") << QByteArray("\xef\xbf\xbd.MP4") << true;
    QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x90\x99.MP4") << true;
    QTest::newRow("byte FF") << QByteArray("\xff.MP4") << false;
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xe9.MP4") << false;
    // From here the sequences look like UTF-8 but break its rules: E6 B5 lacks its third byte, C0
    // AF spells the slash in two bytes, ED A0 80 is U+D800, and F4 90 80 80 is U+110000, one past
    // the last code point.
    QTest::newRow("cut sequence at the end") << QByteArray("A\xe6\xb5") << false;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.MP4") << false;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80.MP4") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80.MP4") << false;
    // Qt drops a leading byte order mark: shown, the name would lose it.
    QTest::newRow("byte order mark first") << QByteArray("\xef\xbb\xbf"
                                                         "A.MP4")
                                           << false;
}

// A name that is not text would show as U+FFFD, the same as other names; a
// request made from the shown text would reach another recording.
void tst_CardFileName::isFaithfulText()
{
    QFETCH(QByteArray, name);
    QTEST(CardFileName::isFaithfulText(name), "faithful");
}

void tst_CardFileName::isSafe_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("camera name") << QByteArray("20261218_101530.MP4") << true;
    QTest::newRow("short") << QByteArray("A.MP4") << true;
    QTest::newRow("33-byte name") << QByteArray("DIVE_2026-12-18_reef_survey_A.MP4") << true;
    QTest::newRow("40 characters")
        << QByteArray("0123456789012345678901234567890123456789") << true;
    // The limit counts bytes, not characters, and lies between these two rows: 255 pass, 256 do
    // not.
    QTest::newRow("255 bytes") << QByteArray(255, 'a') << true;
    QTest::newRow("256 bytes") << QByteArray(256, 'a') << false;
    QTest::newRow("space, ampersand") << QByteArray("A B&C.MP4") << true;
    QTest::newRow("UTF-8") << QByteArray("\xe6\xb5\xb7.MP4") << true;
    QTest::newRow("hidden") << QByteArray(".A.MP4") << true;
    // Just the exact names . and .. are refused for their dots; three dots name an ordinary file.
    QTest::newRow("three dots") << QByteArray("...") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    QTest::newRow("parent path") << QByteArray("../x") << false;
    QTest::newRow("slash") << QByteArray("a/b") << false;
    QTest::newRow("absolute") << QByteArray("/etc") << false;
    QTest::newRow("backslash") << QByteArray("a\\b") << false;
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << false;
    QTest::newRow("tab") << QByteArray("a\tb") << false;
    // The length is given because the constructor would otherwise stop at the zero and test the
    // harmless name "a".
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << false;
    QTest::newRow("unit separator") << QByteArray("a\x1f") << false;
    QTest::newRow("delete") << QByteArray("a\x7f") << false;
}

void tst_CardFileName::isSafe()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, safe);
    QVERIFY2(CardFileName::isSafe(name) == safe,
             safe ? "an ordinary name was refused" : "a dangerous name was let through");
}

void tst_CardFileName::toUrl_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("camera name") << QByteArray("20261218_101530.MP4")
                                 << QByteArray("20261218_101530.MP4");
    QTest::newRow("letters digits _ - .") << QByteArray("Az09_-.x") << QByteArray("Az09_-.x");
    QTest::newRow("space and ampersand") << QByteArray("A B&C.MP4") << QByteArray("A%20B%26C.MP4");
    QTest::newRow("query and fragment") << QByteArray("a?b#c") << QByteArray("a%3Fb%23c");
    // The percent sign is encoded as well, so decoding gives back the same name: 50%+1 becomes
    // 50%25%2B1.
    QTest::newRow("percent and plus") << QByteArray("50%+1") << QByteArray("50%25%2B1");
    QTest::newRow("equals and semicolon") << QByteArray("a=b;c") << QByteArray("a%3Db%3Bc");
    QTest::newRow("quote") << QByteArray("a\"b") << QByteArray("a%22b");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a%0D%0Ab");
    QTest::newRow("slash") << QByteArray("../x") << QByteArray("..%2Fx");
    QTest::newRow("high bytes") << QByteArray("\xe6\xb5\xb7") << QByteArray("%E6%B5%B7");
    QTest::newRow("tilde and DEL") << QByteArray("~\x7f") << QByteArray("%7E%7F");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_CardFileName::toUrl()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, url);
    const QByteArray encoded = CardFileName::toUrl(name);
    QVERIFY2(encoded == url, qPrintable("encoded as " + QString::fromLatin1(encoded)));
    // Checked on the output itself, apart from the table. Where char is signed, bytes from 0x80 up
    // are negative and fail the first comparison; where it is unsigned, they fail the second.
    for (const char c : encoded) {
        QVERIFY2(c > ' ' && c < 0x7F && c != '&' && c != '?' && c != '#' && c != '+',
                 "a byte that can change a request line or query was left as it was");
    }
}

// No application object is created, as nothing here needs an event loop. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(tst_CardFileName)
#include "tst_cardfilename.moc"
