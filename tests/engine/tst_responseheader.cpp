/*
 * Runs tables of header text and field values through two layers: HttpReader's functions under the
 * rules of ReplyRules::download(), and ResponseHeader, which puts what was found into a
 * resp_header. parse() and contentRange() send whole headers through ResponseHeader::parse(); the
 * other tests take one rule each, so that a failure points at the rule and not just at the header.
 * Each _data function fills the rows, and Qt Test calls its partner once per row. The tests share
 * only constants, so rows do not depend on their order.
 */
#include "HttpReader.h"
#include "ResponseHeader.h"
#include "TextSource.h"

#include <QtTest>

#include <limits>

// The framing table has columns of these enum types, and Qt Test stores and fetches cells by
// metatype. The macro specialises a template of Qt's, so it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(ReplyHead::Length)
Q_DECLARE_METATYPE(ReplyHead::Coding)
Q_DECLARE_METATYPE(ReplyHead::Framing)

namespace {
// Lengths end up in a signed 64-bit field, so this is the largest one accepted. One more would
// still fit the reader's std::uint64_t but turn negative in a qint64.
constexpr qint64 Max64 = std::numeric_limits<qint64>::max();

const ReplyRules Download = ReplyRules::download();

// Keeps order and empty values. An empty list means the field was not sent, while a list holding
// one empty string means it was sent with nothing in it, and the length and coding rules treat the
// two differently.
std::vector<std::string> strings(const QByteArrayList& values)
{
    std::vector<std::string> list;
    for (const QByteArray& value : values) {
        list.push_back(value.toStdString());
    }
    return list;
}
} // namespace

// The download's reading of a reply header and of its body's framing, on
// plain text (the reply reader with the download's rules, and the download's
// record of what it found): every rule that decides whether a reply is
// stored, and where its body ends.
class tst_ResponseHeader : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void statusCode_data();
    void statusCode();
    void lengthRules_data();
    void lengthRules();
    void decimalLength_data();
    void decimalLength();
    void coding_data();
    void coding();
    void framing_data();
    void framing();
    void headerEnd_data();
    void headerEnd();
    void chunkSize_data();
    void chunkSize();
    void contentRange_data();
    void contentRange();
};

void tst_ResponseHeader::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("coding");

    const int absent = resp_header::LengthAbsent;
    const int valid = resp_header::LengthValid;
    const int unusable = resp_header::LengthUnusable;
    const int conflict = resp_header::LengthConflict;
    const int identity = resp_header::CodingIdentity;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";

    QTest::newRow("space after colon")
        << ok + "Content-Type: video/mp4\r\nContent-Length: 10000\r\n\r\n"
        << 200 << QByteArray("video/mp4") << qint64(10000) << valid << identity;
    QTest::newRow("no space after colon")
        << ok + "Content-Type:video/mp4\r\nContent-Length:10000\r\n\r\n"
        << 200 << QByteArray("video/mp4") << qint64(10000) << valid << identity;
    QTest::newRow("lower-case names")
        << ok + "content-type: text/html\r\ncontent-length: 42\r\n\r\n"
        << 200 << QByteArray("text/html") << qint64(42) << valid << identity;
    QTest::newRow("tab and trailing blanks")
        << ok + "CONTENT-LENGTH:\t7 \r\n\r\n"
        << 200 << QByteArray() << qint64(7) << valid << identity;
    // A lone LF ends a line here, and two in a row end the header.
    QTest::newRow("bare LF lines") << QByteArray("HTTP/1.0 404 Not Found\nContent-Length: 9\n\n")
                                   << 404 << QByteArray() << qint64(9) << valid << identity;
    // 3 * 1024 * 1024 * 1024 = 3221225472, past the 2147483647 a signed 32-bit length could hold.
    QTest::newRow("3 GiB") << ok + "Content-Length: 3221225472\r\n\r\n"
                           << 200 << QByteArray() << qint64(3221225472LL) << valid << identity;
    // The length is 0 here and in the unusable and conflicting rows too, so 0 alone says nothing
    // about the body; the state has to be read with it.
    QTest::newRow("absent") << ok + "Server: x\r\n\r\n"
                            << 200 << QByteArray() << qint64(0) << absent << identity;
    QTest::newRow("negative") << ok + "Content-Length: -5\r\n\r\n"
                              << 200 << QByteArray() << qint64(0) << unusable << identity;
    QTest::newRow("garbage") << ok + "Content-Length: 12ab\r\n\r\n"
                             << 200 << QByteArray() << qint64(0) << unusable << identity;
    QTest::newRow("empty value") << ok + "Content-Length:\r\n\r\n"
                                 << 200 << QByteArray() << qint64(0) << unusable << identity;
    // Twenty digits, beyond even an unsigned 64-bit number, so the overflow must be noticed while
    // the digits are read and not from the result.
    QTest::newRow("overflowing") << ok + "Content-Length: 99999999999999999999\r\n\r\n"
                                 << 200 << QByteArray() << qint64(0) << unusable << identity;
    QTest::newRow("duplicate, same") << ok + "Content-Length: 5\r\nContent-Length: 5\r\n\r\n"
                                     << 200 << QByteArray() << qint64(5) << valid << identity;
    QTest::newRow("list, same") << ok + "Content-Length: 5, 5\r\n\r\n"
                                << 200 << QByteArray() << qint64(5) << valid << identity;
    QTest::newRow("duplicate, conflicting")
        << ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n"
        << 200 << QByteArray() << qint64(0) << conflict << identity;
    // A bad value beside a good one is a conflict. Unusable is kept for a single value that cannot
    // be read.
    QTest::newRow("duplicate, one garbage")
        << ok + "Content-Length: 5\r\nContent-Length: x\r\n\r\n"
        << 200 << QByteArray() << qint64(0) << conflict << identity;
    // A name counts only when it starts its line and the colon follows directly. This row and the
    // next two each break that in one way, and the length must stay absent rather than become 5.
    QTest::newRow("space before colon is no field")
        << ok + "Content-Length : 5\r\n\r\n"
        << 200 << QByteArray() << qint64(0) << absent << identity;
    QTest::newRow("name inside a value is no field")
        << ok + "X-Note: Content-Length: 5\r\n\r\n"
        << 200 << QByteArray() << qint64(0) << absent << identity;
    QTest::newRow("folded line is no field")
        << ok + "X-Note: a\r\n Content-Length: 5\r\n\r\n"
        << 200 << QByteArray() << qint64(0) << absent << identity;
    // The length is still recorded beside a chunked coding; which of the two ends the body is
    // decided later, in the framing.
    QTest::newRow("chunked") << ok + "Transfer-Encoding: Chunked\r\nContent-Length: 5\r\n\r\n"
                             << 200 << QByteArray() << qint64(5) << valid
                             << int(resp_header::CodingChunked);
    QTest::newRow("gzip") << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n"
                          << 200 << QByteArray() << qint64(0) << absent
                          << int(resp_header::CodingUnsupported);
    // Repeated fields are judged together as one list. Looking at the last field alone would find
    // chunked and miss the gzip beneath it.
    QTest::newRow("codings over two fields")
        << ok + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
        << 200 << QByteArray() << qint64(0) << absent << int(resp_header::CodingUnsupported);
    QTest::newRow("identity") << ok + "Transfer-Encoding: identity\r\n\r\n"
                              << 200 << QByteArray() << qint64(0) << absent << identity;
    // Identity alone is accepted, as in the row above, but not together with a length. The coding
    // table cannot show this, since codingOf() is given only the coding values; parse() sees both
    // fields.
    QTest::newRow("identity beside a length")
        << ok + "Transfer-Encoding: identity\r\nContent-Length: 5\r\n\r\n"
        << 200 << QByteArray() << qint64(5) << valid << int(resp_header::CodingUnsupported);
    QTest::newRow("identity, chunked beside a length")
        << ok + "Transfer-Encoding: identity, chunked\r\nContent-Length: 5\r\n\r\n"
        << 200 << QByteArray() << qint64(5) << valid << int(resp_header::CodingChunked);
    // The lines that hold no field are passed over, yet the transfer-encoding without a value
    // still counts. Skipping it would leave the coding at identity, as if the field had not been
    // sent.
    QTest::newRow("empty coding among lines that are no fields")
        << QByteArray("HTTP/\xfa\xfa)\xc0 210\xd6>>\n\xea\n\xfa:\x17\n\x80\n"
                      "transfer-encoding:\n\xfaodwng:\x02\n\n")
        << 210 << QByteArray() << qint64(0) << absent << int(resp_header::CodingUnsupported);
    // Unlike lengths, types are not compared with each other: a later one is ignored and causes no
    // conflict.
    QTest::newRow("first type counts")
        << ok + "Content-Type: video/mp4\r\nContent-Type: text/html\r\n\r\n"
        << 200 << QByteArray("video/mp4") << qint64(0) << absent << identity;
    // The cut is at the blank and not at the semicolon, so the semicolon stays in the stored type.
    // Code comparing types has to allow for it.
    QTest::newRow("type up to its first blank")
        << ok + "Content-Type: text/html; charset=utf-8\r\n\r\n"
        << 200 << QByteArray("text/html;") << qint64(0) << absent << identity;
    QTest::newRow("no status line")
        << QByteArray("hello\r\n\r\n") << 0 << QByteArray() << qint64(0) << absent << identity;
    QTest::newRow("status not three digits") << QByteArray("HTTP/1.1 20000 OK\r\n\r\n") << 0
                                             << QByteArray() << qint64(0) << absent << identity;
    // An overlong type is cut to its first 127 bytes, not dropped.
    QTest::newRow("long type kept to 127 bytes")
        << ok + "Content-Type: " + QByteArray(300, 't') + "\r\n\r\n"
        << 200 << QByteArray(127, 't') << qint64(0) << absent << identity;
}

void tst_ResponseHeader::parse()
{
    QFETCH(QByteArray, text);
    // Only a pointer is passed, so the text ends at the NUL that QByteArray keeps behind its
    // bytes. A row with a NUL inside would be read only up to there.
    const resp_header h = ResponseHeader::parse(text.constData());
    QTEST(h.status_code, "status");
    QTEST(QByteArray(h.content_type), "type");
    QTEST(h.content_length, "length");
    QTEST(int(h.length_state), "state");
    QTEST(int(h.coding), "coding");
}

void tst_ResponseHeader::statusCode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("status");
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\n") << 404;
    // Neither a reason nor a line end is needed: the text may stop right after the third digit.
    QTest::newRow("without a reason") << QByteArray("HTTP/1.0 204") << 204;
    QTest::newRow("blanks before the code") << QByteArray("HTTP/1.1 \t 200 OK") << 200;
    // Only the first line is the status line.
    QTest::newRow("junk before the status line")
        << QByteArray("junk HTTP/1.1 301 x\r\nHTTP/1.1 200 OK") << 0;
    QTest::newRow("status line on the second line")
        << QByteArray("X-Pad: 1\r\nHTTP/1.1 200 OK\r\n") << 0;
    // The code is exactly three digits. The first three of 2000 must not be taken as 200, nor may
    // a short code be filled up.
    QTest::newRow("two digits") << QByteArray("HTTP/1.1 20 OK") << 0;
    QTest::newRow("four digits") << QByteArray("HTTP/1.1 2000 OK") << 0;
    // The search for the code stops at the line end, so digits that open the next line are not
    // taken for it.
    QTest::newRow("code on the next line") << QByteArray("HTTP/1.1\r\n200 OK") << 0;
    QTest::newRow("sign") << QByteArray("HTTP/1.1 +200 OK") << 0;
}

void tst_ResponseHeader::statusCode()
{
    QFETCH(QByteArray, text);
    // No status line reads as the record's 0.
    QTEST(qMax(0, HttpReader::statusCode(text.toStdString(), Download)), "status");
}

void tst_ResponseHeader::lengthRules_data()
{
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("length");

    const int valid = resp_header::LengthValid;
    const int unusable = resp_header::LengthUnusable;
    const int conflict = resp_header::LengthConflict;
    QTest::newRow("no field") << QByteArrayList() << int(resp_header::LengthAbsent) << qint64(0);
    QTest::newRow("one") << QByteArrayList{"5"} << valid << qint64(5);
    QTest::newRow("zero") << QByteArrayList{"0"} << valid << qint64(0);
    QTest::newRow("same in a list") << QByteArrayList{"5, 5,5"} << valid << qint64(5);
    QTest::newRow("same in two fields") << QByteArrayList{"5", "5"} << valid << qint64(5);
    // Values are compared as numbers, not as text: 007 and 7 agree on 7.
    QTest::newRow("leading zeros are the same number")
        << QByteArrayList{"007", "7"} << valid << qint64(7);
    QTest::newRow("disagreeing in a list") << QByteArrayList{"5, 6"} << conflict << qint64(0);
    QTest::newRow("disagreeing in two fields") << QByteArrayList{"5", "6"} << conflict << qint64(0);
    // The comma leaves a second, empty item. It is no number, so it disagrees with the 5 and is
    // not skipped as a stray separator.
    QTest::newRow("an empty item in a list") << QByteArrayList{"5,"} << conflict << qint64(0);
    QTest::newRow("garbage beside a number") << QByteArrayList{"x", "5"} << conflict << qint64(0);
    QTest::newRow("one garbage") << QByteArrayList{"x"} << unusable << qint64(0);
    QTest::newRow("one empty") << QByteArrayList{""} << unusable << qint64(0);
    QTest::newRow("largest") << QByteArrayList{"9223372036854775807"} << valid << Max64;
    // This is 2 to the power of 63, which std::uint64_t could hold; the download's limit refuses
    // it, not the type.
    QTest::newRow("past 63 bits") << QByteArrayList{"9223372036854775808"} << unusable << qint64(0);
}

void tst_ResponseHeader::lengthRules()
{
    QFETCH(QByteArrayList, values);
    // Starts at 1, a value no row expects, so the rows that expect 0 prove that lengthOf() sets
    // the length even when it finds none.
    std::uint64_t length = 1;
    QTEST(int(ResponseHeader::lengthState(HttpReader::lengthOf(strings(values), Download, length))),
          "state");
    // Has to come after the check above, whose lengthOf() call fills in length.
    QTEST(qint64(length), "length");
}

void tst_ResponseHeader::decimalLength_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << QByteArray("10000") << qint64(10000);
    QTest::newRow("leading zeros") << QByteArray("0010") << qint64(10);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    // Only digits are allowed. This row and the next four hold forms that common number parsers
    // accept whole or in part, such as a leading 1 from "1e3".
    QTest::newRow("sign") << QByteArray("+5") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("blank inside") << QByteArray("1 0") << qint64(-1);
    QTest::newRow("exponent") << QByteArray("1e3") << qint64(-1);
    QTest::newRow("hexadecimal") << QByteArray("0x10") << qint64(-1);
    QTest::newRow("largest") << QByteArray("9223372036854775807") << Max64;
    QTest::newRow("one past the largest") << QByteArray("9223372036854775808") << qint64(-1);
    QTest::newRow("far past") << QByteArray(40, '9') << qint64(-1);
}

void tst_ResponseHeader::decimalLength()
{
    QFETCH(QByteArray, text);
    std::uint64_t value = 0;
    const bool read = HttpReader::decimal(text.toStdString(), ReplyRules::DownloadLargest, value);
    // The value counts only when decimal() returned true. A refusal shows as -1, which no accepted
    // length can be, and the limit keeps the cast to qint64 from wrapping.
    QTEST(read ? qint64(value) : qint64(-1), "value");
}

void tst_ResponseHeader::coding_data()
{
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<int>("coding");

    const int identity = resp_header::CodingIdentity;
    const int chunked = resp_header::CodingChunked;
    const int unsupported = resp_header::CodingUnsupported;
    QTest::newRow("no field") << QByteArrayList() << identity;
    QTest::newRow("identity") << QByteArrayList{"identity"} << identity;
    // A field sent empty is refused, while no field at all means identity. The same goes for an
    // empty item in a list, wherever it stands.
    QTest::newRow("empty") << QByteArrayList{""} << unsupported;
    QTest::newRow("blanks alone") << QByteArrayList{" \t"} << unsupported;
    QTest::newRow("an empty item after chunked") << QByteArrayList{"chunked,"} << unsupported;
    QTest::newRow("an empty item before chunked") << QByteArrayList{" , chunked"} << unsupported;
    QTest::newRow("chunked, any case") << QByteArrayList{"ChUnKeD"} << chunked;
    // Identity adds nothing, so chunked remains the one coding to undo.
    QTest::newRow("identity beside chunked") << QByteArrayList{"identity, chunked"} << chunked;
    QTest::newRow("empty field, then chunked") << QByteArrayList{"", "chunked"} << unsupported;
    QTest::newRow("gzip") << QByteArrayList{"gzip"} << unsupported;
    QTest::newRow("gzip under chunked") << QByteArrayList{"gzip, chunked"} << unsupported;
    // Chunked may be applied once only; a second one, even in a field of its own, is not read as a
    // harmless repeat the way an equal length is.
    QTest::newRow("chunked twice") << QByteArrayList{"chunked", "chunked"} << unsupported;
}

void tst_ResponseHeader::coding()
{
    QFETCH(QByteArrayList, values);
    QTEST(int(ResponseHeader::coding(HttpReader::codingOf(strings(values), Download))), "coding");
}

void tst_ResponseHeader::framing_data()
{
    QTest::addColumn<ReplyHead::Length>("length");
    QTest::addColumn<ReplyHead::Coding>("coding");
    QTest::addColumn<ReplyHead::Framing>("framing");

    using Length = ReplyHead::Length;
    using Coding = ReplyHead::Coding;
    using Framing = ReplyHead::Framing;
    QTest::newRow("length") << Length::Valid << Coding::Identity << Framing::Sized;
    // With neither a length nor chunks, the body runs until the source ends.
    QTest::newRow("no length") << Length::Absent << Coding::Identity << Framing::ToEnd;
    // A length that was sent but cannot be read must not fall back to ToEnd, or a body cut short
    // would pass as whole.
    QTest::newRow("unusable length") << Length::Unusable << Coding::Identity << Framing::Unusable;
    QTest::newRow("conflicting lengths")
        << Length::Conflict << Coding::Identity << Framing::Unusable;
    // Chunks say where the body ends, whatever the length fields say.
    QTest::newRow("chunked over a length") << Length::Valid << Coding::Chunked << Framing::Chunked;
    QTest::newRow("chunked over conflicting lengths")
        << Length::Conflict << Coding::Chunked << Framing::Chunked;
    // A valid length does not help here: it would say where the body ends, but not how to turn it
    // into the recording's bytes.
    QTest::newRow("coding it cannot undo")
        << Length::Valid << Coding::Unsupported << Framing::Unusable;
}

// The framing the download thread reads a body by: the reader's own, with
// the download's rules.
void tst_ResponseHeader::framing()
{
    QFETCH(ReplyHead::Length, length);
    QFETCH(ReplyHead::Coding, coding);
    QTEST(HttpReader::framingOf(length, coding, Download), "framing");
}

void tst_ResponseHeader::headerEnd_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("complete");
    QTest::newRow("CR LF CR LF") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << true;
    QTest::newRow("LF LF") << QByteArray("HTTP/1.1 200 OK\n\n") << true;
    QTest::newRow("LF CR LF") << QByteArray("HTTP/1.1 200 OK\n\r\n") << true;
    QTest::newRow("CR LF LF") << QByteArray("HTTP/1.1 200 OK\r\n\n") << true;
    QTest::newRow("one line end") << QByteArray("HTTP/1.1 200 OK\r\n") << false;
    QTest::newRow("CR LF CR") << QByteArray("HTTP/1.1 200 OK\r\n\r") << false;
    // Two CRs but only one LF, hence one line end. It is the LF that ends a line, with or without
    // a CR before it.
    QTest::newRow("CR CR LF") << QByteArray("HTTP/1.1 200 OK\r\r\n") << false;
    // One line end is not enough even when the line before it is empty.
    QTest::newRow("a single LF") << QByteArray("\n") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void tst_ResponseHeader::headerEnd()
{
    QFETCH(QByteArray, text);
    // The reader over the text alone: the header ended, with a status line
    // or without one, or the text ran out first.
    TextSource source(text.toStdString());
    // The source is declared before the reader, so it is still there for as long as the reader
    // exists.
    HttpReader reader(source, Download);
    ReplyHead head;
    const ReadResult result = reader.readHead(head);
    // Checked apart, because Malformed would also make the comparison below false and let the rows
    // that expect an incomplete header pass for the wrong reason.
    QVERIFY2(result != ReadResult::Malformed, "no limit is near");
    QTEST(result == ReadResult::Complete || result == ReadResult::NoStatusLine, "complete");
}

void tst_ResponseHeader::chunkSize_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("size");
    QTest::newRow("last chunk") << QByteArray("0") << qint64(0);
    QTest::newRow("lower case") << QByteArray("ff") << qint64(255);
    // Worked out: 11 * 256 + 11 * 16 + 8 = 3000.
    QTest::newRow("upper case") << QByteArray("BB8") << qint64(3000);
    QTest::newRow("leading zeros") << QByteArray("000a") << qint64(10);
    // The size ends at the semicolon: 1 * 16 + 10 = 26, and the extension is ignored.
    QTest::newRow("extension") << QByteArray("1a;name=value") << qint64(26);
    QTest::newRow("blanks around") << QByteArray(" \t10\t ;x") << qint64(16);
    QTest::newRow("largest") << QByteArray("7fffffffffffffff") << Max64;
    // As a qint64 this would turn negative, so it is refused like a line that is no number.
    QTest::newRow("past 63 bits") << QByteArray("8000000000000000") << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    // A line without digits must not read as 0, because a size of 0 marks the last chunk and would
    // end the body early. The prefix row below guards the same thing: stopping at the x would give
    // 0.
    QTest::newRow("extension only") << QByteArray(";x") << qint64(-1);
    QTest::newRow("not hexadecimal") << QByteArray("zz") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-1") << qint64(-1);
    QTest::newRow("prefix") << QByteArray("0x10") << qint64(-1);
    QTest::newRow("blank inside") << QByteArray("1 0") << qint64(-1);
}

void tst_ResponseHeader::chunkSize()
{
    QFETCH(QByteArray, line);
    QTEST(qint64(HttpReader::chunkSize(line.toStdString(), Download)), "size");
}

void tst_ResponseHeader::contentRange_data()
{
    QTest::addColumn<QByteArray>("text"); // the header after its status line
    QTest::addColumn<qint64>("first");    // -1: not read
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("continues"); // a 206 continuing 4000 of 10000

    // Fits a reply with the rest of the recording: bytes 4000 to 9999, both included, are 9999 -
    // 4000 + 1 = 6000.
    const QByteArray length = "Content-Length: 6000\r\n";
    QTest::newRow("the rest") << "Content-Range: bytes 4000-9999/10000\r\n" + length << qint64(4000)
                              << qint64(9999) << qint64(10000) << true;
    // A missing Content-Length does not stop a reply from continuing the part; only one that
    // disagrees does.
    QTest::newRow("any case, no length") << QByteArray("content-range: bytes 4000-9999/10000\r\n")
                                         << qint64(4000) << qint64(9999) << qint64(10000) << true;
    // Reading a range and accepting it are separate steps: the three numbers are recorded as sent,
    // and continuesFrom() then turns the reply down.
    QTest::newRow("starts elsewhere") << "Content-Range: bytes 3000-9999/10000\r\n" + length
                                      << qint64(3000) << qint64(9999) << qint64(10000) << false;
    QTest::newRow("ends short") << "Content-Range: bytes 4000-8999/10000\r\n" + length
                                << qint64(4000) << qint64(8999) << qint64(10000) << false;
    QTest::newRow("another total") << "Content-Range: bytes 4000-10999/11000\r\n" + length
                                   << qint64(4000) << qint64(10999) << qint64(11000) << false;
    // The star leaves only the total at -1. First and last are still read, but without a total the
    // reply cannot be matched to the recording's size.
    QTest::newRow("total unknown") << "Content-Range: bytes 4000-9999/*\r\n" + length
                                   << qint64(4000) << qint64(9999) << qint64(-1) << false;
    // The range spans 6000 bytes and the length says 5000, so the two fields contradict each
    // other.
    QTest::newRow("length disagrees")
        << QByteArray("Content-Range: bytes 4000-9999/10000\r\nContent-Length: 5000\r\n")
        << qint64(4000) << qint64(9999) << qint64(10000) << false;
    // Missing numbers are -1 and not 0, since 0 is a real first byte.
    QTest::newRow("no range") << length << qint64(-1) << qint64(-1) << qint64(-1) << false;
    QTest::newRow("backwards") << QByteArray("Content-Range: bytes 9999-4000/10000\r\n")
                               << qint64(-1) << qint64(-1) << qint64(-1) << false;
    // Positions count from 0, so the last byte of 10000 is 9999. A range that breaks a rule is
    // dropped whole: the three numbers stay at -1, with none half read.
    QTest::newRow("past its total") << QByteArray("Content-Range: bytes 4000-10000/10000\r\n")
                                    << qint64(-1) << qint64(-1) << qint64(-1) << false;
    QTest::newRow("other unit") << QByteArray("Content-Range: items 4000-9999/10000\r\n")
                                << qint64(-1) << qint64(-1) << qint64(-1) << false;
    QTest::newRow("signs") << QByteArray("Content-Range: bytes +4000-9999/10000\r\n") << qint64(-1)
                           << qint64(-1) << qint64(-1) << false;
    QTest::newRow("unsatisfied") << QByteArray("Content-Range: bytes */10000\r\n") << qint64(-1)
                                 << qint64(-1) << qint64(-1) << false;
}

// Only a 206 that runs from the part's end to the recording's last byte, of
// the recording's size, may be appended to a part.
void tst_ResponseHeader::contentRange()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, total);
    QFETCH(bool, continues);

    // The rows end their last field with CR LF, so the CR LF added here makes the empty line that
    // closes the header.
    const QByteArray whole = "HTTP/1.1 206 Partial Content\r\n" + text + "\r\n";
    const resp_header header = ResponseHeader::parse(whole.constData());
    QCOMPARE(header.range_first, first);
    QCOMPARE(header.range_last, last);
    QCOMPARE(header.range_total, total);
    // The part already holds 4000 bytes, so the next one needed is at position 4000, and the
    // recording has 10000 in total.
    QCOMPARE(ResponseHeader::continuesFrom(header, 4000, 10000), continues);

    // The same fields in a 200 never continue a part.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n" + text + "\r\n";
    QVERIFY2(!ResponseHeader::continuesFrom(ResponseHeader::parse(ok.constData()), 4000, 10000),
             "a 200 continued a part");
}

// Defines a main() that needs no display. The moc output is included below it because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ResponseHeader)
#include "tst_responseheader.moc"
