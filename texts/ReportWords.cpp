/*
 * Builds the report of a batch twice from one BatchReport: as a web page that needs no other file,
 * and as a table for spreadsheets. files() calls html() and csv(), which share header() and row(),
 * so both list the same columns in the same order. Only the page carries the verdict and the facts
 * about the batch. verdict() returns lines joined by line feeds, the judgement first, and html()
 * splits them again to set that line apart. Text is escaped only when it is written out, for the
 * page by escaped() and for the table by csvField().
 */
#include "ReportWords.h"

#include "BatchWords.h"
#include "CardQuestion.h"
#include "OffloadWords.h"

#include <QCoreApplication>

namespace {
constexpr qint64 MsPerSecond = 1000;
// Biggest unit first and with fixed widths, so the dates also sort correctly as plain text.
const char DateFormat[] = "yyyy-MM-dd HH:mm:ss";
const char Separator[] = " \u00b7 ";
// Between the folders of one field.
const char FolderSeparator[] = "; ";
// The usual line end of CSV files, on every system.
const char Crlf[] = "\r\n";
// The UTF-8 mark at the start of the table; without it some spreadsheets read the text in a local
// encoding and garble names that are not ASCII.
const char ByteOrderMark[] = "\xef\xbb\xbf";
// What a spreadsheet reads as the start of a formula.
const char FormulaStarts[] = "=+-@\t\r";
// The page's look, inline: the page stands alone.
const char Style[] =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "h1{font-size:1.4em}"
    ".verdict{font-size:1.2em;font-weight:bold;padding:.6em;border-radius:4px}"
    ".safe{background:#dff0d8}.unsafe{background:#f2dede}"
    "table{border-collapse:collapse;margin-top:1em}"
    "th,td{border:1px solid #bbb;padding:.3em .6em;text-align:left;vertical-align:top}"
    "td.number{text-align:right}code{font-size:.95em}";

QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString dateText(const QDateTime& moment)
{
    // An invalid date leaves an empty cell.
    return moment.isValid() ? moment.toString(QLatin1String(DateFormat)) : QString();
}

QString orNone(const QString& text)
{
    return text.isEmpty() ? tr("none") : text;
}

bool allSafe(const BatchReport& report)
{
    for (const BatchOutcome& outcome : report.outcomes) {
        if (!report.safe(outcome)) {
            return false;
        }
    }
    // A batch without recordings is not safe: the loop finds nothing wrong, but nothing was
    // verified either, and the card must not be called ready to format.
    return !report.outcomes.isEmpty();
}

QString verifiedWhere(const BatchReport& report)
{
    const int folders = int(report.folders.size());
    // Two folders on one disk count as one place, so 1 is passed in place of 2, together with the
    // shared disk.
    if (report.shareDisk && folders == 2) {
        return CardQuestion::verified(1, true);
    }
    return CardQuestion::verified(folders);
}

QString speedText(const BatchReport& report)
{
    // Keeps a batch that took no measurable time from dividing by zero.
    if (report.elapsedMs <= 0) {
        return tr("none");
    }
    // Turned into double before multiplying, so a large byte count times 1000 cannot overflow.
    // 3000000 bytes in 1500 ms give 2000000 bytes a second.
    const double perSecond = double(report.bytes) * MsPerSecond / double(report.elapsedMs);
    return tr("%1/s").arg(BatchWords::bytes(qint64(perSecond)));
}

// The header's lines: label and value.
QVector<QPair<QString, QString>> facts(const BatchReport& report)
{
    QVector<QPair<QString, QString>> lines;
    lines.push_back({tr("Vehicle"),
                     report.context.vehicle.isEmpty() ? tr("not linked") : report.context.vehicle});
    lines.push_back({tr("Camera"), report.camera});
    lines.push_back({tr("Dive folder"), orNone(report.context.diveFolder)});
    lines.push_back({tr("Job"), orNone(report.context.job)});
    // The one line that is left out when empty; a missing job or dive folder is shown as "none".
    if (!report.context.author.isEmpty()) {
        lines.push_back({tr("Pilot"), report.context.author});
    }
    lines.push_back({tr("Folders"), report.folders.join(QLatin1String(FolderSeparator))});
    lines.push_back({tr("Started"), dateText(report.started)});
    lines.push_back({tr("Ended"), dateText(report.ended)});
    lines.push_back(
        {tr("Bytes"), tr("%1 (%2 bytes)").arg(BatchWords::bytes(report.bytes)).arg(report.bytes)});
    lines.push_back({tr("Average speed"), speedText(report)});
    return lines;
}

QStringList header()
{
    return {tr("Recording"),         tr("Camera date"), tr("Size"),
            QStringLiteral("XXH64"), tr("Verified in"), tr("Outcome")};
}

// One recording's fields, in header()'s order.
QStringList row(const BatchReport& report, int index)
{
    const BatchOutcome& outcome = report.outcomes.at(index);
    // files runs parallel to outcomes by index. value() gives a default entry where files is
    // shorter, while at() above needs an index within range.
    const BatchFile file = report.files.value(index);
    QString word = OffloadWords::outcomeWord(outcome);
    // A pending recording is left out here because its outcome already says that it has not
    // started.
    if (outcome.result != BatchOutcome::Pending && !report.safe(outcome)) {
        word += QLatin1String(Separator) + tr("not safe");
    }
    // The order must match header(), and html() styles the third and fourth field by position. A
    // size of zero or less leaves its cell empty.
    return {outcome.name,
            dateText(file.recorded),
            file.size > 0 ? QString::number(file.size) : QString(),
            outcome.hash,
            report.verifiedIn(outcome).join(QLatin1String(FolderSeparator)),
            word};
}
} // namespace

namespace ReportWords {

QString verdict(const BatchReport& report)
{
    const int count = int(report.outcomes.size());
    QStringList lines;
    // Even with every recording safe, formatting is only cleared when the batch covered the whole
    // card; otherwise the text warns that the card holds more than this report knows of.
    if (allSafe(report)) {
        // One literal each, as the translation table finds it.
        // clang-format off
        const QString text = report.context.wholeCard
            ? tr("Safe to format: all %1 recordings %2")
            : tr("All %1 recordings of this offload are safe: %2. It did not include every recording on the card.");
        // clang-format on
        lines << text.arg(count).arg(verifiedWhere(report));
    } else {
        // Counts every recording that is not safe, whether failed, cancelled or not started. A
        // report without recordings reads "0 of 0".
        int pending = 0;
        for (const BatchOutcome& outcome : report.outcomes) {
            pending += report.safe(outcome) ? 0 : 1;
        }
        lines
            << tr("Not safe to format: %1 of %2 recordings are not safe.").arg(pending).arg(count);
        for (int i = 0; i < report.folders.size(); ++i) {
            // A folder with no entry in recording counts as recorded, so only an explicit false
            // adds the line.
            if (!report.recording.value(i, true)) {
                lines << tr("The manifest of %1 records none of its copies.")
                             .arg(report.folders.at(i));
            }
        }
    }
    lines << BatchWords::summary(report.outcomes, report.cancelled);
    return lines.join(QLatin1Char('\n'));
}

QByteArray html(const BatchReport& report)
{
    // The same test that verdict() makes, so the colour of the box agrees with its words.
    const bool safe = allSafe(report);
    const QString title = tr("Offload report");
    QString page;
    page += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    page += QStringLiteral("<title>%1</title>\n").arg(escaped(title));
    page += QStringLiteral("<style>%1</style>\n</head>\n<body>\n").arg(QLatin1String(Style));
    page += QStringLiteral("<h1>%1</h1>\n").arg(escaped(title));
    const QStringList lines = verdict(report).split(QLatin1Char('\n'));
    page +=
        QStringLiteral("<div class=\"verdict %1\">").arg(QLatin1String(safe ? "safe" : "unsafe"));
    // There is always a first line: verdict() adds its judgement before anything else.
    page += escaped(lines.first()) + QStringLiteral("</div>\n");
    for (int i = 1; i < lines.size(); ++i) {
        page += QStringLiteral("<p>%1</p>\n").arg(escaped(lines.at(i)));
    }
    page += QStringLiteral("<table class=\"facts\">\n");
    for (const auto& line : facts(report)) {
        // Label and value go in with one arg() call, so a folder with "%2" in its name is shown
        // unchanged.
        page += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                    .arg(escaped(line.first), escaped(line.second));
    }
    page += QStringLiteral("</table>\n<table class=\"recordings\">\n<tr>");
    for (const QString& name : header()) {
        page += QStringLiteral("<th>%1</th>").arg(escaped(name));
    }
    page += QStringLiteral("</tr>\n");
    for (int i = 0; i < report.outcomes.size(); ++i) {
        const QStringList fields = row(report, i);
        page += QStringLiteral("<tr>");
        for (int k = 0; k < fields.size(); ++k) {
            const QString text = escaped(fields.at(k));
            // Counted from 0 in header()'s order: 2 is the size, set to the right, and 3 the
            // XXH64, set in code type. A column put in before them moves both numbers.
            if (k == 2) {
                page += QStringLiteral("<td class=\"number\">%1</td>").arg(text);
            } else if (k == 3) {
                page += QStringLiteral("<td><code>%1</code></td>").arg(text);
            } else {
                page += QStringLiteral("<td>%1</td>").arg(text);
            }
        }
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</table>\n</body>\n</html>\n");
    return page.toUtf8();
}

QString csvField(const QString& text)
{
    QString field = text;
    // The apostrophe makes a spreadsheet take the field as text instead of working it out as a
    // formula.
    if (!field.isEmpty() && QByteArray(FormulaStarts).contains(char(field.at(0).unicode()))) {
        field.prepend(QLatin1Char('\''));
    }
    // Must come before the outer quotes are added, or those would be doubled too. The field =1+"a"
    // first becomes '=1+"a", then '=1+""a"", and leaves as "'=1+""a""".
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QByteArray csv(const BatchReport& report)
{
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        // Every field is quoted, so commas and line breaks inside a name do not split it.
        for (const QString& field : fields) {
            quoted << csvField(field);
        }
        return quoted.join(QLatin1Char(',')) + QLatin1String(Crlf);
    };
    QString table = line(header());
    for (int i = 0; i < report.outcomes.size(); ++i) {
        table += line(row(report, i));
    }
    // The mark is already in bytes, so it is put before the encoded table and not into the string.
    return QByteArray(ByteOrderMark) + table.toUtf8();
}

BatchReport::Files files(const BatchReport& report)
{
    return {html(report), csv(report)};
}

} // namespace ReportWords
