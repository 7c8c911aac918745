/*
 * Runs batches through a BatchEngine against a scripted HTTP peer on the loopback address, then
 * compares the HTML and CSV reports with the stored files, the manifest history and the expected
 * wording. Each batch test sets the report context and writer first, calls run(), which builds the
 * file list and waits for the finished signal, and only then reads the report paths. The escaping
 * and CSV field tests need no batch: they hand ReportWords a small report built in place. The peer
 * and its responder are set up once and shared, while a translator lasts for one test, since other
 * tests look for English words.
 */
#include "BatchEngine.h"
#include "DownloadFileThread.h"
#include "ManifestCheck.h"
#include "ManifestFixture.h"
#include "ManifestHistory.h"
#include "PlentyOfRoom.h"
#include "ReportWords.h"
#include "ScriptedBody.h"
#include "ScriptedHttpPeer.h"
#include "TestEnvironment.h"
#include "Xxh64.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// The report of a batch against what the batch did: its rows, its escaping,
// its place in the generation, and both languages.

using S = ScriptedHttpPeer;

namespace {
constexpr int BatchWaitMs = 20000;
// Fixed, so the expected date column can be formatted from the same value; that formatting follows
// the local time zone.
const QDateTime CameraDate = QDateTime::fromSecsSinceEpoch(Q_INT64_C(1797498901));
const QString ChineseFile = QStringLiteral(":/translation/kelpy_chinese.qm");
// A name from the camera that is markup, and one a spreadsheet would run.
const QString Markup = QStringLiteral("<script>&.MP4");
// One name that needs three things at once: a mark before the leading equals sign, quotes around
// the comma, and its own quotes doubled.
const QString Formula = QStringLiteral("=1+1,\"x\".MP4");
const QString Plain = QStringLiteral("F1.MP4");

// Each recording's body, told apart by its request.
QByteArray bodyFor(const QByteArray& target)
{
    // The size follows the length of the request target, so a 7-byte target asks for 3007 bytes;
    // targets of equal length share a body.
    return ScriptedBody::pattern(3000 + int(target.size()));
}

// A file that cannot be opened reads as empty, so a caller that must notice a missing file checks
// for emptiness itself.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString xxh64Of(const QByteArray& bytes)
{
    return QString::fromStdString(
        Xxh64::hex(Xxh64::of(bytes.constData(), std::size_t(bytes.size()))));
}

// RFC 4180 rows: quoted fields, doubled quotes, CRLF between rows.
QList<QStringList> parseCsv(const QString& text)
{
    // A row is added only at a CRLF outside quotes. Text after the last CRLF is dropped, so the
    // row counts the tests compare also require the last row to end in CRLF.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Looks one character ahead to tell a doubled quote from the closing one: "a""b" gives
            // a"b. The extra step of i passes over the second quote, which would otherwise end the
            // field.
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            // The last field of a row has no comma after it, so it is added here. A lone CR or LF
            // is not a row end and stays in the field.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}
} // namespace

class tst_OffloadReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void reportOfABatch_data();
    void reportOfABatch();
    void notSafeSaysWhy();
    void referenceFindsNothingNew();
    void escaping_data();
    void escaping();
    void csvField_data();
    void csvField();

private:
    // A batch of names into folders; the camera answers 404 for notFound.
    bool run(BatchEngine& engine, const QStringList& names, const QStringList& notFound = {});

    ScriptedHttpPeer camera;
    // Owned here and null while no test has made one; cleanup() removes and deletes it.
    QTranslator* translator = nullptr;
};

// A failure here keeps Qt Test from running any of the test functions.
void tst_OffloadReport::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
    QVERIFY2(camera.listening(), "the scripted camera could not listen");
    camera.setResponder([](const QByteArray& target) {
        // The 404 is chosen by the name alone: a recording meant to fail must have MISSING in its
        // name, whichever list it is passed in.
        if (target.contains("MISSING")) {
            return S::reply("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        const QByteArray body = bodyFor(target);
        return S::reply("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
    });
}

// Qt Test calls this after each test function and each data row, also when a check has returned
// early, so a Chinese translation cannot leak into the next test.
void tst_OffloadReport::cleanup()
{
    if (translator != nullptr) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
}

// False means either that the engine refused to start or that no finished signal came within
// BatchWaitMs.
bool tst_OffloadReport::run(BatchEngine& engine, const QStringList& names,
                            const QStringList& notFound)
{
    QVector<BatchFile> files;
    // The notFound names go last, which is why notSafeSaysWhy() finds its failed recording in the
    // last row.
    for (const QString& name : names + notFound) {
        BatchFile file;
        file.name = name;
        file.recorded = CameraDate;
        files << file;
    }
    engine.setFreeSpace(PlentyOfRoom::look());
    QSignalSpy finished(&engine, &BatchEngine::finished);
    // wait() counts only signals that arrive while it runs its event loop, so this relies on
    // finished being emitted after start() has returned.
    return engine.start(files) && finished.wait(BatchWaitMs);
}

void tst_OffloadReport::reportOfABatch_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("verdictStart");
    QTest::addColumn<QString>("nameHeader");

    // The 3 in both verdicts is the number of names in reportOfABatch(); adding a name there means
    // changing both rows.
    QTest::newRow("english") << false << "Offload report"
                             << "Safe to format: all 3 recordings"
                             << "Recording";
    QTest::newRow("chinese") << true << QString::fromUtf8("下载报告")
                             << QString::fromUtf8("可以格式化：全部 3 个文件均")
                             << QString::fromUtf8("文件");
}

// Every recording of the batch has its row, in both files and in both
// folders, with the figures the batch has; both are in the generation and
// read back as recorded; the generation names the pilot and the job.
void tst_OffloadReport::reportOfABatch()
{
    QFETCH(bool, chinese);
    QFETCH(QString, title);
    QFETCH(QString, verdictStart);
    QFETCH(QString, nameHeader);
    if (chinese) {
        // Stored in the member before loading, so cleanup() deletes it even when the load check
        // returns early. It is installed before the batch runs because texts are translated at the
        // moment they are looked up.
        translator = new QTranslator;
        QVERIFY2(translator->load(ChineseFile), "the Chinese translation does not load");
        QCoreApplication::installTranslator(translator);
    }
    QTemporaryDir main;
    QTemporaryDir backup;
    // The trailing slash matters: paths below are made by plain concatenation, and the CSV folder
    // column is compared with these exact strings.
    const QStringList folders = {main.path() + "/", backup.path() + "/"};
    BatchEngine engine("127.0.0.1", camera.port(), folders);
    BatchReport::Context context;
    context.vehicle = "HardwareType: 3";
    context.job = "J-7";
    context.author = "Pilot & co";
    context.wholeCard = true;
    engine.setReportContext(context);
    engine.setReportWriter(&ReportWords::files);
    const QStringList names = {Plain, Markup, Formula};
    QVERIFY2(run(engine, names), "the batch did not end");

    QCOMPARE(engine.reports().size(), 2);
    for (int f = 0; f < folders.size(); ++f) {
        // Reports are expected in the order of the folders, one for each.
        const BatchEngine::ReportPaths paths = engine.reports().at(f);
        QVERIFY2(paths.written(), qPrintable("no report in " + folders.at(f)));
        const ManifestHistory history = ManifestHistory::read(folders.at(f));
        QCOMPARE(history.state(), ManifestHistory::State::Readable);
        const QString generation = history.generations().last().fileName;
        // Drops a four-character extension, dot included, so a generation G.mhl goes with
        // G_report.html and G_report.csv.
        const QString base = generation.left(generation.size() - 4);
        QCOMPARE(paths.html, folders.at(f) + "ascmhl/" + base + "_report.html");
        QCOMPARE(paths.csv, folders.at(f) + "ascmhl/" + base + "_report.csv");
        for (const QString& path : {paths.html, paths.csv}) {
            // The history is asked by path relative to the folder, so the folder and its slash are
            // cut off, leaving ascmhl/ and the file name.
            const QString relative = path.mid(folders.at(f).size());
            const ManifestRecord* record = history.last(relative);
            QVERIFY2(record != nullptr, qPrintable(relative + " is not recorded"));
            QCOMPARE(record->generation, history.generations().last().number);
            // Hashed from the bytes on disk now, so a report changed after its hash was recorded
            // fails here.
            QCOMPARE(record->xxh64, xxh64Of(readAll(path)));
            const ManifestCheck check = ManifestCheck::of(folders.at(f), *record);
            QVERIFY2(check.ok(), qPrintable(relative + " does not read back as recorded"));
        }
        const QString xml = QString::fromUtf8(readAll(folders.at(f) + "ascmhl/" + generation));
        // The ampersand in the author's name must be escaped in the manifest's XML as well as in
        // the page.
        QVERIFY2(xml.contains("<author>Pilot &amp; co</author>"), qPrintable(xml));
        QVERIFY2(xml.contains("<comment>job: J-7; vehicle: HardwareType: 3</comment>"),
                 qPrintable(xml));
    }
    const QString html = QString::fromUtf8(readAll(engine.report().html));
    QVERIFY2(html.contains("<title>" + title + "</title>"), qPrintable(html));
    const int verdictAt = html.indexOf(verdictStart);
    // A page without any table fails too: indexOf() then gives -1, which no position is below.
    QVERIFY2(verdictAt > 0 && verdictAt < html.indexOf("<table"),
             qPrintable("the verdict does not come first: " + html));
    // Self-contained and inert: nothing fetched, nothing run.
    for (const char* outside : {"<script", "src=", "href=", "http:", "https:", "<link"}) {
        // The search ignores case and covers the recordings' names as well, so the name in Markup
        // would fail here if it reached the page unescaped.
        QVERIFY2(!html.contains(outside, Qt::CaseInsensitive),
                 qPrintable(QString("the page holds ") + outside));
    }
    QVERIFY(html.contains("&lt;script&gt;&amp;.MP4"));
    QVERIFY(html.contains("J-7") && html.contains("HardwareType: 3"));

    const QByteArray csvBytes = readAll(engine.report().csv);
    QVERIFY2(csvBytes.startsWith("\xef\xbb\xbf"), "no byte order mark");
    // The three bytes of the mark are cut before decoding, so parsing starts at the first header
    // field.
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(csvBytes.mid(3)));
    QCOMPARE(rows.size(), names.size() + 1);
    QCOMPARE(rows.first().first(), nameHeader);
    for (int i = 0; i < names.size(); ++i) {
        // Row 0 is the header, so recording i is in row i + 1; the rows must keep the order of the
        // batch.
        const QStringList& row = rows.at(i + 1);
        QCOMPARE(row.size(), 6);
        const QString name = names.at(i);
        // Only Formula starts with an equals sign. Its field reads back as '=1+1,"x".MP4, with the
        // apostrophe now part of the text.
        QCOMPARE(row.at(0), name.startsWith('=') ? "'" + name : name);
        QCOMPARE(row.at(1), CameraDate.toString("yyyy-MM-dd HH:mm:ss"));
        const QByteArray stored = readAll(folders.first() + name);
        // Nothing read would still give a hash, so a missing file is caught before the hashes are
        // compared.
        QVERIFY2(!stored.isEmpty(), qPrintable(name + " was not stored"));
        QCOMPARE(row.at(3), xxh64Of(stored));
        QCOMPARE(row.at(4), folders.join("; "));
        QVERIFY2(html.contains(row.at(3)), qPrintable("the page lacks the hash of " + name));
    }
}

// A recording that failed: the verdict says the card is not safe, and its row
// says why.
void tst_OffloadReport::notSafeSaysWhy()
{
    QTemporaryDir main;
    BatchEngine engine("127.0.0.1", camera.port(), main.path() + "/");
    BatchReport::Context context;
    context.wholeCard = true;
    engine.setReportContext(context);
    engine.setReportWriter(&ReportWords::files);
    QVERIFY2(run(engine, {Plain}, {"MISSING.MP4"}), "the batch did not end");
    const QString html = QString::fromUtf8(readAll(engine.report().html));
    QVERIFY2(html.contains("Not safe to format: 1 of 2 recordings are not safe."),
             qPrintable(html));
    // The match is case-sensitive, so the words "Not safe to format" in the right verdict do not
    // trip it.
    QVERIFY2(!html.contains("Safe to format: all"), qPrintable(html));
    // The context above sets no vehicle, and the page must say so instead of leaving the cell
    // blank.
    QVERIFY2(html.contains("Vehicle</th><td>not linked"), qPrintable(html));
    const QList<QStringList> rows =
        parseCsv(QString::fromUtf8(readAll(engine.report().csv).mid(3)));
    // The header and two recordings: a failed one still gets its row.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).at(0), QString("MISSING.MP4"));
    // Only the two ends are fixed; the reason between them may change its wording.
    QVERIFY2(rows.at(2).at(5).startsWith("failed: ") && rows.at(2).at(5).endsWith("not safe"),
             qPrintable(rows.at(2).at(5)));
    // A recording that was not stored names no folder.
    QCOMPARE(rows.at(2).at(4), QString());
}

// The reference finds nothing new or missing in a folder with its reports,
// verifies every hash, and takes the generation as valid.
void tst_OffloadReport::referenceFindsNothingNew()
{
    const QString why = ManifestFixture::whyNoReference();
    if (!why.isEmpty()) {
        // Without the reference tool the test is skipped with the reason, not failed.
        QSKIP(qPrintable(why));
    }
    QTemporaryDir main;
    const QString folder = main.path() + "/";
    BatchEngine engine("127.0.0.1", camera.port(), folder);
    BatchReport::Context context;
    context.author = "Pilot";
    context.job = "J-1";
    engine.setReportContext(context);
    engine.setReportWriter(&ReportWords::files);
    // Markup is in the batch so that the schema check and the verification also meet a name that
    // needs escaping in XML.
    QVERIFY2(run(engine, {Plain, Markup}), "the batch did not end");
    QVERIFY(engine.report().written());
    const ManifestHistory history = ManifestHistory::read(folder);
    const QString generation = folder + "ascmhl/" + history.generations().last().fileName;
    QString said;
    // Zero is the exit status for success; what the tool said is shown when a check fails.
    QVERIFY2(ManifestFixture::reference({"debug", "xsd-schema-check", generation}, &said) == 0,
             qPrintable(said));
    QVERIFY2(ManifestFixture::reference({"diff", main.path()}, &said) == 0, qPrintable(said));
    QVERIFY2(ManifestFixture::reference({"debug", "verify", main.path()}, &said) == 0,
             qPrintable(said));
}

void tst_OffloadReport::escaping_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inPage");

    QTest::newRow("a script") << "<script>alert(1)</script>.MP4"
                              << "&lt;script&gt;alert(1)&lt;/script&gt;.MP4";
    QTest::newRow("an ampersand") << "A&B.MP4"
                                  << "A&amp;B.MP4";
    // Double quotes become entities while single quotes pass unchanged.
    QTest::newRow("quotes") << "\"a\" 'b'.MP4"
                            << "&quot;a&quot; 'b'.MP4";
    // Text that looks escaped is escaped again, so the reader sees the name exactly as the camera
    // gave it: the ampersand of &lt; becomes &amp; and the rest stays.
    QTest::newRow("an entity already") << "&lt;.MP4"
                                       << "&amp;lt;.MP4";
}

// Camera names and every other text reach the page as text, never markup.
void tst_OffloadReport::escaping()
{
    QFETCH(QString, name);
    QFETCH(QString, inPage);
    BatchReport report;
    report.folders = QStringList{QStringLiteral("/dives/<b>/")};
    report.context.vehicle = "<i>type</i>";
    // The name goes in as the job too, so the check that it appears nowhere raw covers both
    // places.
    report.context.job = name;
    BatchOutcome outcome;
    outcome.name = name;
    outcome.result = DownloadOutcome::Failed;
    report.outcomes << outcome;
    // Files and outcomes are parallel lists: each outcome needs its file at the same index.
    report.files << BatchFile{name, 10, CameraDate};
    const QString html = QString::fromUtf8(ReportWords::html(report));
    QVERIFY2(html.contains(inPage), qPrintable(html));
    QVERIFY2(!html.contains(name), qPrintable(html));
    QVERIFY(html.contains("/dives/&lt;b&gt;/"));
    QVERIFY(html.contains("&lt;i&gt;type&lt;/i&gt;"));
    // This searches the whole page, so the page's own markup must not use these two tags either.
    QVERIFY(!html.contains("<i>") && !html.contains("<b>"));
}

void tst_OffloadReport::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << "F1.MP4"
                           << "\"F1.MP4\"";
    QTest::newRow("a comma") << "a,b.MP4"
                             << "\"a,b.MP4\"";
    QTest::newRow("a quote") << "a\"b.MP4"
                             << "\"a\"\"b.MP4\"";
    QTest::newRow("a newline") << "a\nb.MP4"
                               << "\"a\nb.MP4\"";
    // The apostrophe goes inside the quotes and before the equals sign, and the inner quotes are
    // doubled.
    QTest::newRow("a formula") << "=HYPERLINK(\"x\")"
                               << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("a plus") << "+1.MP4"
                            << "\"'+1.MP4\"";
    QTest::newRow("a minus") << "-1.MP4"
                             << "\"'-1.MP4\"";
    QTest::newRow("an at") << "@SUM(A1)"
                           << "\"'@SUM(A1)\"";
    QTest::newRow("a tab") << "\tx"
                           << "\"'\tx\"";
    // Only the first character decides about the mark; an equals sign further on is left alone.
    QTest::newRow("an equals later") << "a=b.MP4"
                                     << "\"a=b.MP4\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
}

// RFC 4180 quoting, and nothing a spreadsheet would take for a formula.
void tst_OffloadReport::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(ReportWords::csvField(text), field);
    // A row with it reads back as one field of that text (led by the mark).
    BatchReport report;
    BatchOutcome outcome;
    outcome.name = text;
    report.outcomes << outcome;
    // An unknown size and an invalid date must still leave the row with all six columns.
    report.files << BatchFile{text, -1, QDateTime()};
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(ReportWords::csv(report).mid(3)));
    // The header and one row: the line break in the newline case must stay inside its field and
    // not split the row.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).size(), 6);
    // Undoes the quoting of the expected field: the outer quotes are cut and doubled ones halved,
    // so "a""b.MP4" becomes a"b.MP4. For the empty text, cutting two characters from two leaves
    // nothing.
    QCOMPARE(rows.at(1).at(0), field.mid(1, field.size() - 2).replace("\"\"", "\""));
}

// Makes a QCoreApplication, which gives the event loop that run() waits in without needing a
// display.
QTEST_GUILESS_MAIN(tst_OffloadReport)
#include "tst_offloadreport.moc"
