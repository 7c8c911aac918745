/*
 * Feeds scripted reply bytes to HttpReader and checks what it makes of them under the client's
 * rules and the download's. Table rows with a whole reply go through outcome(), which reads the
 * head, then the body, and folds both results into one line of text. Where the two rule sets part,
 * clientWith() moves a single rule over, which ties a changed outcome to that rule. The later
 * tests build source, reader and sink themselves, because they look at state such a line cannot
 * show: bytes left unread, the largest read asked for, bytes counted as taken. readHead() has to
 * run before readBody(), which works from the head it filled.
 */
#include "HttpReader.h"
#include "StringSink.h"
#include "TextSource.h"

#include <QtTest>

#include <string>

namespace {

// One rule of ReplyRules, set as the download has it on the client's rules.
enum class Rule
{
    None,
    HeaderLineLimit,
    HeaderBlockLimit,
    BareLineFeed,
    ZeroByteFails,
    StatusFailsAtOnce,
    LooseStatusLine,
    NamesAnyCase,
    ColonAlone,
    LargestLength,
    CodingList,
    ChunksIgnoreLength,
    LargestChunk,
    ChunkLineLimit,
    LooseChunkLine,
    StrictChunks,
};

// Starts from the client's rules and copies one field from the download's, so a row whose two
// outcomes differ can owe that to this field alone. A new rule needs an enumerator, a case here
// and a row in rules_data().
ReplyRules clientWith(Rule rule)
{
    ReplyRules rules = ReplyRules::client();
    const ReplyRules download = ReplyRules::download();
    switch (rule) {
    case Rule::None:
        break;
    case Rule::HeaderLineLimit:
        rules.headerLineLimit = download.headerLineLimit;
        break;
    case Rule::HeaderBlockLimit:
        rules.headerBlockLimit = download.headerBlockLimit;
        break;
    case Rule::BareLineFeed:
        rules.bareLineFeed = download.bareLineFeed;
        break;
    case Rule::ZeroByteFails:
        rules.zeroByteFails = download.zeroByteFails;
        break;
    case Rule::StatusFailsAtOnce:
        rules.statusFailsAtOnce = download.statusFailsAtOnce;
        break;
    case Rule::LooseStatusLine:
        rules.looseStatusLine = download.looseStatusLine;
        break;
    case Rule::NamesAnyCase:
        rules.namesAnyCase = download.namesAnyCase;
        break;
    case Rule::ColonAlone:
        rules.colonAlone = download.colonAlone;
        break;
    case Rule::LargestLength:
        rules.largestLength = download.largestLength;
        break;
    case Rule::CodingList:
        rules.codingList = download.codingList;
        break;
    case Rule::ChunksIgnoreLength:
        rules.chunksIgnoreLength = download.chunksIgnoreLength;
        break;
    case Rule::LargestChunk:
        rules.largestChunk = download.largestChunk;
        break;
    case Rule::ChunkLineLimit:
        rules.chunkLineLimit = download.chunkLineLimit;
        break;
    case Rule::LooseChunkLine:
        rules.looseChunkLine = download.looseChunkLine;
        break;
    case Rule::StrictChunks:
        rules.strictChunks = download.strictChunks;
        break;
    }
    return rules;
}

// Spells the result out so that a failed comparison shows a word instead of a number.
QByteArray resultName(ReadResult result)
{
    switch (result) {
    case ReadResult::Complete:
        return "Complete";
    case ReadResult::Ended:
        return "Ended";
    case ReadResult::Failed:
        return "Failed";
    case ReadResult::TimedOut:
        return "TimedOut";
    case ReadResult::Woken:
        return "Woken";
    case ReadResult::Malformed:
        return "Malformed";
    case ReadResult::NoStatusLine:
        return "NoStatusLine";
    case ReadResult::Refused:
        return "Refused";
    case ReadResult::PastRoom:
        return "PastRoom";
    }
    // Reached just for a value outside the enumerators; the switch has no default, so a compiler
    // that warns about unhandled enumerators can point here when ReadResult grows.
    return "?";
}

QByteArray framingName(ReplyHead::Framing framing)
{
    switch (framing) {
    case ReplyHead::Framing::Sized:
        return "sized";
    case ReplyHead::Framing::ToEnd:
        return "to-end";
    case ReplyHead::Framing::Chunked:
        return "chunked";
    // Leaves the switch so that the last return serves both this case and a value outside the
    // enumerators.
    case ReplyHead::Framing::Unusable:
        break;
    }
    return "unusable";
}

// What the reader makes of a whole reply: "head:<result>" when the header
// fails, "unusable" when its body's end cannot be told, else
// "<framing>:<body result>:<body>".
QByteArray outcome(const QByteArray& reply, const ReplyRules& rules, IoResult last)
{
    // toStdString() copies by length, so a zero byte inside a reply reaches the reader instead of
    // cutting the text short.
    TextSource source(reply.toStdString(), 0, last);
    HttpReader reader(source, rules);
    ReplyHead head;
    ReadResult result = reader.readHead(head);
    // A head that is not complete must not be used further: its framing would mean nothing, and
    // the body is not tried.
    if (result != ReadResult::Complete) {
        return "head:" + resultName(result);
    }
    if (head.framing == ReplyHead::Framing::Unusable) {
        return "unusable";
    }
    std::string body;
    StringSink sink(body);
    // The body is reported whatever this result is, so a row can also pin down the bytes delivered
    // before a failure, as in "sized:Ended:hel".
    result = reader.readBody(head, sink);
    return framingName(head.framing) + ":" + resultName(result) + ":" +
           QByteArray::fromStdString(body);
}

// A sink that takes at most `room` bytes and refuses the block that would
// pass them.
class SmallSink : public BodySink
{
public:
    explicit SmallSink(std::uint64_t room) : left(room) {}

    bool take(const char* data, std::size_t count) override
    {
        // Checked before anything changes: a refused block leaves body and left as they were, and
        // the unsigned subtraction below cannot wrap. With 3 left, a block of 5 is refused whole,
        // not cut to 3.
        if (count > left) {
            return false;
        }
        body.append(data, count);
        left -= count;
        return true;
    }
    // Lets the reader compare a chunk's announced size with the space left before it reads the
    // data; sinkRefuses() depends on this.
    std::uint64_t room() const override { return left; }

    std::string body;

private:
    // Bytes still accepted; left plus the size of body stays equal to the room given at the start.
    std::uint64_t left;
};

// The status line alone: a row adds its own fields and the empty line that ends the header.
const QByteArray Ok = "HTTP/1.1 200 OK\r\n";

} // namespace

// Lets the enums travel through the test table's columns. The macro specializes a Qt template, so
// it has to stand outside the unnamed namespace and ahead of the first addColumn() or QFETCH that
// names the type.
Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(IoResult)

// The reply reader over scripted byte sources: each rule by which the HTTP
// client and the download read replies differently, alone, and what the
// reader does for both alike.
class tst_HttpReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these private slots and runs a slot's "_data" partner first
    // to fill its table, so the two names must match.
    void rules_data();
    void rules();
    void bothAlike_data();
    void bothAlike();
    void quietSpell_data();
    void quietSpell();
    void sinkRefuses();
    void bodyBlocks_data();
    void bodyBlocks();
    void noByteOfTheBodyWithTheHeader();
};

void tst_HttpReader::rules_data()
{
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<IoResult>("last"); // how the source ends after the reply
    QTest::addColumn<QByteArray>("client");
    QTest::addColumn<QByteArray>("withRule"); // the client's rules with the download's one

    const IoResult end = IoResult::End;
    // The length covers "ok" and not "EXTRA", which shows whether it was obeyed:
    // "sized:Complete:ok" when it was, "to-end:Complete:okEXTRA" when the field went unrecognized.
    const QByteArray two = "Content-Length: 2\r\n\r\nokEXTRA";
    // One field line of 70007 bytes before its CRLF, which the client's limit lets through and the
    // download's does not.
    QTest::newRow("header line limit")
        << Rule::HeaderLineLimit << Ok + "X-Pad: " + QByteArray(70000, 'a') + "\r\n" + two << end
        << QByteArray("sized:Complete:ok") << QByteArray("head:Malformed");
    // Each line takes 30009 bytes with its CRLF, less than half of the line the client accepts in
    // the row above. Three of them make 90027, so it is the sum that trips the block limit.
    const QByteArray pad = "X-Pad: " + QByteArray(30000, 'a') + "\r\n";
    QTest::newRow("header block limit")
        << Rule::HeaderBlockLimit << Ok + pad + pad + pad + two << end
        << QByteArray("sized:Complete:ok") << QByteArray("head:Malformed");
    // Without a CR LF anywhere, the client sees no finished line and runs into the end of the
    // source while still in the header.
    QTest::newRow("bare LF lines end the header")
        << Rule::BareLineFeed << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok") << end
        << QByteArray("head:Ended") << QByteArray("sized:Complete:ok");
    // The length 10 is needed: built from the literal alone, the array would stop at the zero byte
    // and lose "b" and the line's end.
    QTest::newRow("a zero byte in the header")
        << Rule::ZeroByteFails << Ok + QByteArray("X-A: a\0b\r\n", 10) + two << end
        << QByteArray("sized:Complete:ok") << QByteArray("head:Malformed");
    // A peer that sends no status line and then nothing more.
    QTest::newRow("no status line fails at once")
        << Rule::StatusFailsAtOnce << QByteArray("junk\r\nX-A: 1\r\n") << IoResult::TimedOut
        << QByteArray("head:NoStatusLine") << QByteArray("head:TimedOut");
    // Here the empty line arrives, so the late check of the status line gets its turn and both
    // sides agree. In the row above it never arrives, and the reader that goes on reading reports
    // the silence instead.
    QTest::newRow("no status line, header ended")
        << Rule::StatusFailsAtOnce << QByteArray("junk\r\n\r\n") << end
        << QByteArray("head:NoStatusLine") << QByteArray("head:NoStatusLine");
    // Two liberties in one line: a version that is no number, and a run of blanks and a tab before
    // the status code.
    QTest::newRow("loose status line")
        << Rule::LooseStatusLine << QByteArray("HTTP/x \t 200 OK\r\n") + two << end
        << QByteArray("head:NoStatusLine") << QByteArray("sized:Complete:ok");
    // Names are matched by exact case on the client's side, so this length is not seen and the
    // body runs to the end of the stream.
    QTest::newRow("names in any case")
        << Rule::NamesAnyCase << Ok + "content-length: 2\r\n\r\nokEXTRA" << end
        << QByteArray("to-end:Complete:okEXTRA") << QByteArray("sized:Complete:ok");
    // No blank after the colon and one behind the value: the client passes over the field, while
    // the download's rule still reads a 2.
    QTest::newRow("colon alone") << Rule::ColonAlone << Ok + "Content-Length:2 \r\n\r\nokEXTRA"
                                 << end << QByteArray("to-end:Complete:okEXTRA")
                                 << QByteArray("sized:Complete:ok");
    // 4294967296 is 2^32, the first length that 32 bits cannot hold. Where it is accepted the body
    // ends early, after the two bytes there are.
    QTest::newRow("length past 32 bits")
        << Rule::LargestLength << Ok + "Content-Length: 4294967296\r\n\r\nok" << end
        << QByteArray("unusable") << QByteArray("sized:Ended:ok");
    // The client goes by the length beside the coding; with the rule, a coding the reader cannot
    // undo makes the body unusable even though its length is known.
    QTest::newRow("a coding that cannot be undone")
        << Rule::CodingList << Ok + "Transfer-Encoding: gzip\r\n" + two << end
        << QByteArray("sized:Complete:ok") << QByteArray("unusable");
    // The client does not recognize this list as chunked and finds no length either, so the chunk
    // lines themselves come out as body text.
    QTest::newRow("chunked in another case, identity ignored")
        << Rule::CodingList
        << Ok + "Transfer-Encoding: identity, Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"
        << end << QByteArray("to-end:Complete:2\r\nok\r\n0\r\n\r\n")
        << QByteArray("chunked:Complete:ok");
    // A field that names no coding: none, or one not understood?
    QTest::newRow("an empty coding")
        << Rule::CodingList << Ok + "Transfer-Encoding: \r\n" + two << end
        << QByteArray("sized:Complete:ok") << QByteArray("unusable");
    // The trailing comma leaves an empty item in the list. It spoils the whole field under the
    // rule, although "chunked" itself is spelled correctly.
    QTest::newRow("an empty item beside chunked")
        << Rule::CodingList << Ok + "Transfer-Encoding: chunked,\r\n\r\n2\r\nok\r\n0\r\n\r\n"
        << end << QByteArray("to-end:Complete:2\r\nok\r\n0\r\n\r\n") << QByteArray("unusable");
    // The length, or the coding field's end of the stream?
    QTest::newRow("identity beside a length")
        << Rule::CodingList << Ok + "Transfer-Encoding: identity\r\n" + two << end
        << QByteArray("sized:Complete:ok") << QByteArray("unusable");
    // Decides whether a length that cannot be parsed matters once the chunks already tell where
    // the body ends.
    QTest::newRow("chunks over a broken length")
        << Rule::ChunksIgnoreLength
        << Ok + "Transfer-Encoding: chunked\r\nContent-Length: x\r\n\r\n2\r\nok\r\n0\r\n\r\n"
        << end << QByteArray("unusable") << QByteArray("chunked:Complete:ok");
    const QByteArray chunked = Ok + "Transfer-Encoding: chunked\r\n\r\n";
    // Hexadecimal 80000000 is 2147483648, one past the largest signed 32-bit number. The client
    // refuses on the size line, before any data is delivered; with the rule the two bytes arrive
    // and then the source ends.
    QTest::newRow("chunk past 2^31 - 1")
        << Rule::LargestChunk << chunked + "80000000\r\nok" << end
        << QByteArray("chunked:Malformed:") << QByteArray("chunked:Ended:ok");
    // 1025 bytes with the line feed.
    QTest::newRow("chunk line of 1024 bytes before its LF")
        << Rule::ChunkLineLimit << chunked + "2;" + QByteArray(1021, 'x') + "\r\nok\r\n0\r\n\r\n"
        << end << QByteArray("chunked:Malformed:") << QByteArray("chunked:Complete:ok");
    QTest::newRow("blanks before a chunk size")
        << Rule::LooseChunkLine << chunked + " 2\r\nok\r\n0\r\n\r\n"
        << end << QByteArray("chunked:Malformed:") << QByteArray("chunked:Complete:ok");
    QTest::newRow("chunk line ended by a bare LF")
        << Rule::LooseChunkLine << chunked + "2\nok\r\n0\r\n\r\n"
        << end << QByteArray("chunked:Malformed:") << QByteArray("chunked:Complete:ok");
    // The same rule turned round: here the client accepts the line and the download's rule refuses
    // it, so neither setting accepts everything the other does.
    QTest::newRow("text after a chunk size and a blank")
        << Rule::LooseChunkLine << chunked + "2 x\r\nok\r\n0\r\n\r\n"
        << end << QByteArray("chunked:Complete:ok") << QByteArray("chunked:Malformed:");
    // "ok" is already in the sink when the missing CR LF is noticed, hence a malformed result with
    // a body. The client takes the "0" that follows as the next size line.
    QTest::newRow("chunk data without its empty line")
        << Rule::StrictChunks << chunked + "2\r\nok0\r\n\r\n"
        << end << QByteArray("chunked:Complete:ok") << QByteArray("chunked:Malformed:ok");
    // The client waits for the empty line that closes the chunks, while the strict rule is content
    // with the line of size 0.
    QTest::newRow("no line after the last chunk")
        << Rule::StrictChunks << chunked + "2\r\nok\r\n0\r\n"
        << end << QByteArray("chunked:Ended:ok") << QByteArray("chunked:Complete:ok");
    // The strict rule stops at the first stray line, ahead of the first size, so its body is
    // empty; the client skips both strays and joins "o" and "k".
    QTest::newRow("empty lines between chunks")
        << Rule::StrictChunks << chunked + "\r\n1\r\no\r\n\r\n1\r\nk\r\n0\r\n\r\n"
        << end << QByteArray("chunked:Complete:ok") << QByteArray("chunked:Malformed:");
}

// Runs the same reply twice. QTEST compares with the column it names, so a wrong client outcome is
// told apart from a wrong outcome under the moved rule.
void tst_HttpReader::rules()
{
    QFETCH(Rule, rule);
    QFETCH(QByteArray, reply);
    QFETCH(IoResult, last);
    QTEST(outcome(reply, ReplyRules::client(), last), "client");
    QTEST(outcome(reply, clientWith(rule), last), "withRule");
}

// A row belongs here if the complete client rules and the complete download rules agree on it; a
// reply on which they part belongs in rules_data().
void tst_HttpReader::bothAlike_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<IoResult>("last");
    QTest::addColumn<QByteArray>("outcome");

    const IoResult end = IoResult::End;
    QTest::newRow("length") << Ok + "Content-Length: 5\r\n\r\nhello" << end
                            << QByteArray("sized:Complete:hello");
    QTest::newRow("bytes past the length are not the body")
        << Ok + "Content-Length: 2\r\n\r\nokEXTRA" << end << QByteArray("sized:Complete:ok");
    QTest::newRow("length 0") << Ok + "Content-Length: 0\r\n\r\nx" << end
                              << QByteArray("sized:Complete:");
    // Repeats are accepted both as a list in one field and as a second field, as long as the
    // numbers are equal; the next row shows that unequal ones are not settled by choosing one.
    QTest::newRow("copies of one length")
        << Ok + "Content-Length: 2, 2\r\nContent-Length: 2\r\n\r\nok" << end
        << QByteArray("sized:Complete:ok");
    QTest::newRow("lengths that disagree")
        << Ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok" << end << QByteArray("unusable");
    QTest::newRow("negative length")
        << Ok + "Content-Length: -6\r\n\r\nok" << end << QByteArray("unusable");
    QTest::newRow("body cut before its length")
        << Ok + "Content-Length: 5\r\n\r\nhel" << end << QByteArray("sized:Ended:hel");
    // With neither a length nor a coding, the end of the stream is what completes the body.
    // Silence, in the next row, does not.
    QTest::newRow("body to the end")
        << Ok + "\r\nall of it" << end << QByteArray("to-end:Complete:all of it");
    QTest::newRow("silence in a body to the end")
        << Ok + "\r\nall" << IoResult::TimedOut << QByteArray("to-end:TimedOut:all");
    QTest::newRow("woken in the body")
        << Ok + "Content-Length: 5\r\n\r\nhel" << IoResult::Woken << QByteArray("sized:Woken:hel");
    QTest::newRow("socket error in the header")
        << QByteArray("HTTP/1.1 200 OK\r\nX-") << IoResult::Failed << QByteArray("head:Failed");
    // Chunk sizes are hexadecimal: "1a" is 26, the number of z's that follow. The ";x=y" behind it
    // is skipped.
    QTest::newRow("chunks") << Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1a;x=y\r\n" +
                                   QByteArray(26, 'z') + "\r\n0\r\n\r\n"
                            << end << QByteArray("chunked:Complete:hello" + QByteArray(26, 'z'));
    QTest::newRow("chunk size without digits")
        << Ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"
        << end << QByteArray("chunked:Malformed:");
    // The digit 1 is not acted on, because its line has not ended and more digits could follow.
    QTest::newRow("silence in a chunk-size line")
        << Ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n1" << IoResult::TimedOut
        << QByteArray("chunked:TimedOut:ok");
    QTest::newRow("chunk cut short") << Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel" << end
                                     << QByteArray("chunked:Ended:hel");
    // Zeros keep the value at 0 however many arrive, so no size limit can stop them. Malformed
    // instead of Ended shows that the line limit was reached before the source ran out.
    QTest::newRow("endless chunk line of zeros")
        << Ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray(5000, '0') << end
        << QByteArray("chunked:Malformed:");
    QTest::newRow("header cut") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << end
                                << QByteArray("head:Ended");
}

void tst_HttpReader::bothAlike()
{
    QFETCH(QByteArray, reply);
    QFETCH(IoResult, last);
    QTEST(outcome(reply, ReplyRules::client(), last), "outcome");
    QTEST(outcome(reply, ReplyRules::download(), last), "outcome");
}

// Results are stored as int because ReadResult, unlike the two enums above, is not declared as a
// metatype here.
void tst_HttpReader::quietSpell_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("result");

    // The source falls silent after the body.
    QTest::newRow("quiet after the body ends it")
        << QByteArray("body") << 2000 << false << int(ReadResult::Complete);
    // A quiet time of 0 switches the quiet spell off, so silence counts as a timeout even after
    // body bytes.
    QTest::newRow("no quiet spell: silence fails")
        << QByteArray("body") << 0 << false << int(ReadResult::TimedOut);
    QTest::newRow("silence before the first byte fails")
        << QByteArray() << 2000 << false << int(ReadResult::TimedOut);
    // The started flag stands in for a first byte, so an empty read may still complete.
    QTest::newRow("a byte came before, in an earlier read")
        << QByteArray() << 2000 << true << int(ReadResult::Complete);
}

void tst_HttpReader::quietSpell()
{
    QFETCH(QByteArray, body);
    QFETCH(int, quietMs);
    QFETCH(bool, started);
    TextSource source(body.toStdString(), 1, IoResult::TimedOut);
    HttpReader reader(source, ReplyRules::client());
    std::string taken;
    StringSink sink(taken);
    // Called without readHead(): the source holds body bytes and nothing else.
    QTEST(int(reader.readToEnd(sink, quietMs, started)), "result");
    QCOMPARE(QByteArray::fromStdString(taken), body);
    // The first byte is waited for with the idle limit, never the quiet spell.
    const bool quietWaits = quietMs > 0 && (started || !body.isEmpty());
    // Compared in both directions. An empty body with 2000 ms and started false must show no
    // bounded read, while the same body with started true must show at least one.
    QVERIFY2((source.boundedReads() > 0) == quietWaits,
             "only reads after the body's first byte wait the quiet spell");
}

void tst_HttpReader::sinkRefuses()
{
    const QByteArray chunked = Ok + "Transfer-Encoding: chunked\r\n\r\n";
    for (const ReplyRules& rules : {ReplyRules::client(), ReplyRules::download()}) {
        // A chunk larger than the sink's room fails before any of it is read.
        TextSource chunks((chunked + "3\r\nabc\r\n5\r\nhello\r\n0\r\n\r\n").toStdString());
        HttpReader chunkReader(chunks, rules);
        ReplyHead head;
        QCOMPARE(chunkReader.readHead(head), ReadResult::Complete);
        // Six bytes take the first chunk of 3 and leave 3, too few for the second chunk of 5.
        SmallSink small(6);
        QCOMPARE(chunkReader.readBody(head, small), ReadResult::PastRoom);
        QCOMPARE(small.body, std::string("abc"));
        // The line "5" has been consumed by now, as the size is known from it; the 12 bytes after
        // it are still in the source.
        QVERIFY2(chunks.left() == std::string("hello\r\n0\r\n\r\n").size(),
                 "nothing of the chunk is read");

        // A block the sink refuses ends the body at once.
        TextSource sized((Ok + "Content-Length: 5\r\n\r\nhello").toStdString());
        HttpReader sizedReader(sized, rules);
        // Reuses the head that the chunked reply filled, so this read has to replace the old
        // framing as well.
        QCOMPARE(sizedReader.readHead(head), ReadResult::Complete);
        // With a stated length the answer comes from take() and the result is Refused, not the
        // PastRoom that a chunk gets.
        SmallSink tiny(3);
        QCOMPARE(sizedReader.readBody(head, tiny), ReadResult::Refused);
        QVERIFY2(sizedReader.bodyBytes() == 0, "a refused block is not counted as taken");
    }
}

void tst_HttpReader::bodyBlocks_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<int>("block");
    QTest::newRow("client") << false << int(ReplyRules::ClientBlockBytes);
    QTest::newRow("download") << true << int(ReplyRules::DownloadBlockBytes);
}

void tst_HttpReader::bodyBlocks()
{
    QFETCH(bool, download);
    QFETCH(int, block);
    // Three of the download's blocks, so that its largest read is set by the block size and not by
    // a short body.
    const int size = 3 * int(ReplyRules::DownloadBlockBytes);
    const QByteArray body(size, 'b');
    TextSource source(
        (Ok + "Content-Length: " + QByteArray::number(size) + "\r\n\r\n" + body).toStdString());
    HttpReader reader(source, download ? ReplyRules::download() : ReplyRules::client());
    ReplyHead head;
    QCOMPARE(reader.readHead(head), ReadResult::Complete);
    std::string taken;
    StringSink sink(taken);
    QCOMPARE(reader.readBody(head, sink), ReadResult::Complete);
    QCOMPARE(int(taken.size()), size);
    // The largest read over head and body together. The head cannot blur it, being read a byte at
    // a time, as the next test checks.
    QCOMPARE(int(source.largestAsk()), block);
}

void tst_HttpReader::noByteOfTheBodyWithTheHeader()
{
    for (const ReplyRules& rules : {ReplyRules::client(), ReplyRules::download()}) {
        TextSource source((Ok + "Content-Length: 4\r\n\r\nbody").toStdString());
        HttpReader reader(source, rules);
        ReplyHead head;
        QCOMPARE(reader.readHead(head), ReadResult::Complete);
        // A larger read could swallow the start of the body along with the end of the header; four
        // bytes left means that "body" is still whole in the source.
        QVERIFY2(source.left() == 4, "the header is read one byte at a time, up to its end");
        QCOMPARE(source.largestAsk(), std::size_t(1));
    }
}

// Runs on a QCoreApplication, so no display is needed. The class is declared in a source file,
// which is why its moc output is included below.
QTEST_GUILESS_MAIN(tst_HttpReader)
#include "tst_httpreader.moc"
