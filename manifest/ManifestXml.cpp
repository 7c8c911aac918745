/*
 * Builds the manifest's XML as bytes in memory; nothing here writes to disk. A generation goes
 * through QXmlStreamWriter, which escapes the text, while a chain is put together as text so that
 * what it already holds stays, which is why its values pass through escaped(). Neither builder
 * calls representable(), so a text that escaping cannot mend has to be tested beforehand.
 */
#include "ManifestXml.h"

#include "ManifestHistory.h"
#include "ManifestTime.h"

#include <QXmlStreamWriter>

namespace {
const char Tool[] = "KELPY-DownLoad";
const char Process[] = "transfer";
const char Indent[] = "  ";

// Escapes the angle brackets, the ampersand and the double quote by entities that XML defines as
// well as HTML, so that a file name such as a&b leaves the chain well formed.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}
} // namespace

namespace ManifestXml {

// Walks the UTF-16 units. A surrogate pair is one character above U+FFFF, which XML allows, so
// both halves are passed at once: U+1F600 is D83D DE00 and moves i by two. A half without its
// partner falls into the gap between the ranges below and fails the text; an empty text passes.
bool representable(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        const ushort u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) ||
                             (u >= 0xE000 && u <= 0xFFFD);
        if (!allowed) {
            return false;
        }
    }
    return true;
}

QByteArray generation(const Creator& creator, const QVector<ManifestRecord>& records,
                      const QStringList& ignore)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    // sizeof counts the closing zero byte: 3 - 1 gives the two spaces that chain() indents by as
    // well.
    xml.setAutoFormattingIndent(int(sizeof Indent) - 1);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QLatin1String(ManifestHistory::Namespace));
    xml.writeStartElement(QLatin1String(ManifestHistory::Namespace), QStringLiteral("hashlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));

    // The schema's order: creator, process, then the hashes.
    xml.writeStartElement(QStringLiteral("creatorinfo"));
    xml.writeTextElement(QStringLiteral("creationdate"), ManifestTime::text(creator.created));
    xml.writeTextElement(QStringLiteral("hostname"), creator.hostname);
    xml.writeStartElement(QStringLiteral("tool"));
    xml.writeAttribute(QStringLiteral("version"), creator.toolVersion);
    xml.writeCharacters(QLatin1String(Tool));
    xml.writeEndElement();
    // The schema's order: tool, author, location, comment.
    if (!creator.author.isEmpty()) {
        xml.writeTextElement(QStringLiteral("author"), creator.author);
    }
    if (!creator.comment.isEmpty()) {
        xml.writeTextElement(QStringLiteral("comment"), creator.comment);
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("processinfo"));
    xml.writeTextElement(QStringLiteral("process"), QLatin1String(Process));
    // The schema wants at least one pattern in an ignore element.
    if (!ignore.isEmpty()) {
        xml.writeStartElement(QStringLiteral("ignore"));
        for (const QString& pattern : ignore) {
            xml.writeTextElement(QStringLiteral("pattern"), pattern);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    // The schema wants at least one entry in a hashes element.
    if (!records.isEmpty()) {
        xml.writeStartElement(QStringLiteral("hashes"));
        for (const ManifestRecord& record : records) {
            xml.writeStartElement(QStringLiteral("hash"));
            xml.writeStartElement(QStringLiteral("path"));
            // An unknown size or date is left out: -1 and an invalid date only mark its absence in
            // the record.
            if (record.size >= 0) {
                xml.writeAttribute(QStringLiteral("size"), QString::number(record.size));
            }
            if (record.lastModified.isValid()) {
                xml.writeAttribute(QStringLiteral("lastmodificationdate"),
                                   ManifestTime::text(record.lastModified));
            }
            xml.writeCharacters(record.path);
            xml.writeEndElement();
            // Only the record's own XXH64 is written; the hashes in others do not reach the new
            // generation.
            xml.writeStartElement(QStringLiteral("xxh64"));
            xml.writeAttribute(QStringLiteral("action"), ManifestRecord::actionText(record.action));
            if (record.hashDate.isValid()) {
                xml.writeAttribute(QStringLiteral("hashdate"), ManifestTime::text(record.hashDate));
            }
            xml.writeCharacters(record.xxh64);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray chain(const ManifestHistory& history, int number, const QString& fileName,
                 const QString& c4)
{
    QString prefix = history.chainPrefix();
    // The new tags take the history's prefix to match the chain's own: with the prefix m the entry
    // opens as m:hashlist, with none as hashlist.
    if (!prefix.isEmpty()) {
        prefix += QLatin1Char(':');
    }
    const QString indent = QLatin1String(Indent);
    // arg() with two texts fills both places in one pass, so a %1 within a file name stays as it
    // is.
    const QString entry =
        indent + QStringLiteral("<%1hashlist sequencenr=\"%2\">\n").arg(prefix).arg(number) +
        indent + indent + QStringLiteral("<%1path>%2</%1path>\n").arg(prefix, escaped(fileName)) +
        indent + indent + QStringLiteral("<%1c4>%2</%1c4>\n").arg(prefix, escaped(c4)) + indent +
        QStringLiteral("</%1hashlist>\n").arg(prefix);
    // Without a text or a place to insert, the chain starts afresh with this entry as its only
    // one.
    if (history.chainText().isEmpty() || history.chainInsertAt() < 0) {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<ascmhldirectory xmlns=\"%1\">\n")
                    .arg(QLatin1String(ManifestHistory::ChainNamespace)) +
                entry + QStringLiteral("</ascmhldirectory>\n"))
            .toUtf8();
    }
    QString text = history.chainText();
    int at = history.chainInsertAt();
    // On a line of its own when the root's end tag shares one.
    QString inserted = entry;
    // With the end tag at 40 and a closing bracket at 39, a newline goes in first; the entry
    // brings its own at the end, so the root's tag then starts a line.
    if (at > 0 && text.at(at - 1) != QLatin1Char('\n')) {
        inserted.prepend(QLatin1Char('\n'));
    }
    text.insert(at, inserted);
    return text.toUtf8();
}

} // namespace ManifestXml
