/*
 * Sample replies are fed to the CardReply parsers and the results compared with tables, one row
 * per reply. The lowest layer cuts the value between a left and a right text into a fixed buffer;
 * the count and the file information are checked for the same limits on value length, while list
 * entries are checked to have none. Replies are passed as zero-terminated text, so a parser sees
 * nothing after the first zero byte. The tables also fix what a missing, empty, overlong or
 * cut-off value gives, which callers can tell apart only in some of the results.
 */
#include "CardReply.h"

#include <QtTest>

#include <climits>
#include <cstring>

namespace {
// Bytes written after the value buffer to catch a write past its end.
constexpr int GuardBytes = 64;
// This byte occurs in none of the values the rows copy and is not zero, so a stray character and a
// stray terminator both show.
constexpr char GuardByte = '\x5A';
} // namespace

// The camera's reply texts as the window takes them apart, without a window:
// the value extraction, the count, the list's entries and the cells of one
// file's information.
class tst_CardReply : public QObject
{
    Q_OBJECT

private slots:
    void findSubString_data();
    void findSubString();
    void count_data();
    void count();
    void listEntries_data();
    void listEntries();
    void fileInfoCells_data();
    void fileInfoCells();
};

void tst_CardReply::findSubString_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("buffer");

    // The test fills the buffer with this word before the call. A length of 0 alone does not tell
    // an empty value from a missing one: the empty value clears the buffer, a missing left or
    // right text leaves the word standing.
    const QByteArray untouched = "untouched";
    QTest::newRow("count") << QByteArray("var count=\"12\";\r\n") << QByteArray("=\"")
                           << QByteArray("\";") << 2 << QByteArray("12");
    QTest::newRow("first occurrence") << QByteArray("a=\"1\";b=\"2\";") << QByteArray("=\"")
                                      << QByteArray("\";") << 1 << QByteArray("1");
    // The right text also stands at the very start, before the left one. The search for it must
    // begin behind the left text, or it would find position 0 and no value.
    QTest::newRow("right after left") << QByteArray("\";x=\"7\";") << QByteArray("=\"")
                                      << QByteArray("\";") << 1 << QByteArray("7");
    QTest::newRow("empty value") << QByteArray("time=\"\";") << QByteArray("time=\"")
                                 << QByteArray("\";") << 0 << QByteArray("");
    QTest::newRow("no left") << QByteArray("size=\"5\";") << QByteArray("time=\"")
                             << QByteArray("\";") << 0 << untouched;
    QTest::newRow("no right") << QByteArray("time=\"5") << QByteArray("time=\"")
                              << QByteArray("\";") << 0 << untouched;
    // 31 characters and the terminating zero fill the 32 bytes exactly. One character more, as in
    // the next row, leaves no room for the zero.
    QTest::newRow("31 characters fit")
        << QByteArray("v=\"" + QByteArray(31, '7') + "\";") << QByteArray("=\"")
        << QByteArray("\";") << 31 << QByteArray(31, '7');
    QTest::newRow("32 characters are not cut")
        << QByteArray("v=\"" + QByteArray(32, '7') + "\";") << QByteArray("=\"")
        << QByteArray("\";") << 32 << QByteArray("");
    QTest::newRow("4000 characters")
        << QByteArray("v=\"" + QByteArray(4000, 'x') + "\";") << QByteArray("=\"")
        << QByteArray("\";") << 4000 << QByteArray("");
}

// A value that does not fit the 32-byte buffer is never cut down nor written
// past the buffer: the whole length comes back and the buffer holds nothing.
void tst_CardReply::findSubString()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(int, length);
    QFETCH(QByteArray, buffer);

    char memory[CardReply::ValueBufferBytes + GuardBytes];
    // The guard byte goes over the whole block first and the word over its start afterwards; the
    // other way round the word would be lost.
    std::memset(memory, GuardByte, sizeof memory);
    std::strcpy(memory, "untouched");
    QCOMPARE(
        CardReply::findSubString(text.constData(), memory, left.constData(), right.constData()),
        length);
    // Reads up to the first zero, so this also shows that a stored value was terminated.
    QCOMPARE(QByteArray(memory), buffer);
    for (int i = CardReply::ValueBufferBytes; i < int(sizeof memory); ++i) {
        QVERIFY2(memory[i] == GuardByte, "a byte past the value buffer was written");
    }
}

void tst_CardReply::count_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("12") << QByteArray("var count=\"12\";\r\n") << QByteArray("12") << 12;
    // The text as received, the number as atoi reads it.
    QTest::newRow("007") << QByteArray("var count=\"007\";\r\n") << QByteArray("007") << 7;
    // The blank is skipped, the sign is taken and reading stops at the x, which gives -3; the text
    // keeps all four characters.
    QTest::newRow("blank and sign")
        << QByteArray("var count=\" -3x\";") << QByteArray(" -3x") << -3;
    // The value 0 stands for several cases: no digits here, no count at all in the next row. The
    // text tells them apart, as it is empty just when no value was taken.
    QTest::newRow("not a number") << QByteArray("var count=\"x\";") << QByteArray("x") << 0;
    QTest::newRow("missing") << QByteArray("nothing here\r\n") << QByteArray() << 0;
    // A number outside the range of int comes back as the nearest limit instead of wrapping round.
    QTest::newRow("beyond int") << QByteArray("var count=\"99999999999\";")
                                << QByteArray("99999999999") << INT_MAX;
    QTest::newRow("below int") << QByteArray("var count=\"-99999999999\";")
                               << QByteArray("-99999999999") << INT_MIN;
    // 40 digits do not fit the value buffer, so the count reads as if it were missing.
    QTest::newRow("too long") << QByteArray("var count=\"" + QByteArray(40, '1') + "\";")
                              << QByteArray() << 0;
}

void tst_CardReply::count()
{
    QFETCH(QByteArray, reply);
    const CardReply::Count parsed = CardReply::count(reply.constData());
    QTEST(parsed.text, "text");
    QTEST(parsed.value, "value");
}

// An entry runs from the marker to the next semicolon, and a CR where an entry would begin ends
// the list. The length is compared beside the name so that the two cannot disagree unnoticed.
void tst_CardReply::listEntries_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Each entry as "name/length".
    QTest::addColumn<QStringList>("entries");

    const QByteArray marker = "sd/DCIM/100PELAG/";
    QTest::newRow("three, then CR LF")
        << marker + "A.MP4;" + marker + "b-2.mov;" + marker + "C.MP4;\r\n"
        << QStringList{"A.MP4/5", "b-2.mov/7", "C.MP4/5"};
    QTest::newRow("begins with CR") << "\r\n" + marker + "A.MP4;" << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
    // The end of the text closes the list just as a CR does.
    QTest::newRow("without CR at the end")
        << marker + "A.MP4;" + marker + "B.MP4;" << QStringList{"A.MP4/5", "B.MP4/5"};
    // The marker is searched for through the rest of the reply, so an entry
    // without it takes the name of the next one.
    QTest::newRow("entry without the marker") << "junk;" + marker + "A.MP4;\r\n"
                                              << QStringList{"A.MP4/5", "A.MP4/5"};
    // The second name has no semicolon behind it. It is not returned in part as "B.M" but still
    // takes a place in the list, with an empty name and length 0.
    QTest::newRow("last entry cut short")
        << marker + "A.MP4;" + marker + "B.M" << QStringList{"A.MP4/5", "/0"};
    QTest::newRow("CR right after an entry ends the list")
        << marker + "A.MP4;\r" + marker + "B.MP4;" << QStringList{"A.MP4/5"};
    // Names are not values: they come whole at any length.
    QTest::newRow("40-byte name") << marker + QByteArray(40, 'n') + ";"
                                  << QStringList{QString(40, 'n') + "/40"};
    // The list sets no limit of its own; it is CardFileName::isSafe that refuses a name of 256
    // bytes.
    QTest::newRow("256-byte name")
        << marker + QByteArray(256, 'n') + ";" << QStringList{QString(256, 'n') + "/256"};
}

void tst_CardReply::listEntries()
{
    QFETCH(QByteArray, reply);
    QStringList got;
    for (const CardReply::ListEntry& entry : CardReply::listEntries(reply.constData())) {
        got << QString::fromLatin1(entry.name) + "/" + QString::number(entry.length);
    }
    QTEST(got, "entries");
}

void tst_CardReply::fileInfoCells_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<qint64>("bytes");

    // Builds a reply with the three keys in one fixed order; rows that need a missing key or
    // another order write out their reply themselves.
    const auto info = [](const QByteArray& create, const QByteArray& size, const QByteArray& time) {
        return "var create=\"" + create + "\";var size=\"" + size + "\";var time=\"" + time +
               "\";\r\n";
    };
    const QByteArray create = "20261218101530";
    const QString date = "2026-12-18  10:15:30";
    // 1048576 is 1024 times 1024 and the first size shown in MB. One byte less is still shown in
    // KB, and as the division drops the remainder, 1048575 / 1024 gives 1023.
    QTest::newRow("1048576") << info(create, "1048576", "95") << date << "1MB"
                             << "95s" << qint64(1048576);
    QTest::newRow("1048575") << info(create, "1048575", "95") << date << "1023KB"
                             << "95s" << qint64(1048575);
    // Cut, not rounded: 5000000 / 1048576 is about 4.77 and shows as 4MB.
    QTest::newRow("5000000") << info(create, "5000000", "20") << date << "4MB"
                             << "20s" << qint64(5000000);
    QTest::newRow("2048") << info(create, "2048", "0") << date << "2KB"
                          << "0s" << qint64(2048);
    QTest::newRow("1500") << info(create, "1500", "0") << date << "1KB"
                          << "0s" << qint64(1500);
    // Below 1024 bytes the cell holds the unit without a number, while the byte count stays exact.
    // Code that needs the size must take it from bytes, not from the cell.
    QTest::newRow("1023") << info(create, "1023", "0") << date << "KB"
                          << "0s" << qint64(1023);
    QTest::newRow("0") << info(create, "0", "0") << date << "KB"
                       << "0s" << qint64(0);
    // This size is past the range of a signed 32-bit integer, and the next row past that of an
    // unsigned one: 8589934593 is 2 to the 33rd plus 1 and would be left as 1 if cut to 32 bits.
    QTest::newRow("3 GiB") << info(create, "3221225472", "12884") << date << "3072MB"
                           << "12884s" << qint64(3221225472);
    QTest::newRow("8 GiB + 1") << info(create, "8589934593", "1") << date << "8192MB"
                               << "1s" << qint64(8589934593);
    QTest::newRow("time empty") << info(create, "2048", "") << date << "2KB"
                                << "s" << qint64(2048);
    // A value is text, not a pattern. If the cells were put together with chained QString::arg
    // calls, a %2 coming from the camera would be taken for a place to fill.
    QTest::newRow("time holding %2") << info(create, "2048", "%2") << date << "2KB"
                                     << "%2s" << qint64(2048);
    QTest::newRow("other date") << info("19991231235958", "2048", "1") << "1999-12-31  23:59:58"
                                << "2KB"
                                << "1s" << qint64(2048);
    // Keys are found by searching, so neither their order nor the text around them matters.
    QTest::newRow("keys in another order with other text")
        << QByteArray("x;var time=\"7\";var size=\"4096\";var create=\"20260102030405\";y")
        << "2026-01-02  03:04:05"
        << "4KB"
        << "7s" << qint64(4096);
    // A missing key shows nothing, not what the key before left behind.
    QTest::newRow("time missing") << QByteArray("var create=\"20261218101530\";var size=\"2048\";")
                                  << date << "2KB"
                                  << "s" << qint64(2048);
    QTest::newRow("create missing") << QByteArray("var size=\"2048\";var time=\"3\";") << "--  ::"
                                    << "2KB"
                                    << "3s" << qint64(2048);
    // A missing size gives -1 bytes, a size of 0 gives 0; the cell reads KB in both cases, so only
    // the byte count tells them apart.
    QTest::newRow("size missing") << QByteArray("var create=\"20261218101530\";var time=\"3\";")
                                  << date << "KB"
                                  << "3s" << qint64(-1);
    QTest::newRow("nothing") << QByteArray("") << "--  ::"
                             << "KB"
                             << "s" << qint64(-1);
    // A short date shows the digits it has, nothing from past its end.
    QTest::newRow("create of 7 digits") << info("2026121", "2048", "1") << "2026-12-1  ::"
                                        << "2KB"
                                        << "1s" << qint64(2048);
    // The separators stay whatever is missing: two digits fill the first half of the year, and the
    // month, day and time are empty between their signs.
    QTest::newRow("create of 2 digits") << info("20", "2048", "1") << "20--  ::"
                                        << "2KB"
                                        << "1s" << qint64(2048);
    // Values too long for the buffer count as missing.
    QTest::newRow("time of 40 digits") << info(create, "2048", QByteArray(40, '9')) << date << "2KB"
                                       << "s" << qint64(2048);
    // A size that does not fit the value buffer gives -1 like a missing one, not a number made
    // from its first digits.
    QTest::newRow("size of 40 digits") << info(create, QByteArray(40, '9'), "1") << date << "KB"
                                       << "1s" << qint64(-1);
    QTest::newRow("create of 40 digits") << info(QByteArray(40, '2'), "2048", "1") << "--  ::"
                                         << "2KB"
                                         << "1s" << qint64(2048);
}

void tst_CardReply::fileInfoCells()
{
    QFETCH(QByteArray, reply);
    const CardReply::FileInfoCells cells = CardReply::fileInfoCells(reply.constData());
    QTEST(cells.date, "date");
    QTEST(cells.size, "size");
    QTEST(cells.duration, "duration");
    QTEST(cells.bytes, "bytes");
}

QTEST_GUILESS_MAIN(tst_CardReply)
#include "tst_cardreply.moc"
