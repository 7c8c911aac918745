/*
 * Checks a folder template once, on construction, and later turns it into a relative path with a
 * batch's values filled in. check() leaves either the template's parts or a recorded problem and
 * no parts, and the other methods build on that. expand() fills the parts in; nextDive() goes the
 * other way, making a pattern of each part and walking the disk level by level for the highest
 * dive number in use. resolve() joins the two. Checking, filling in and matching share piecesOf(),
 * so they agree on what a token is.
 */
#include "FolderTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace {
// A token added here passes check(), but it also needs a branch in expandPart() and in
// patternOf(), or it is taken there as literal text.
const char* const Tokens[] = {FolderTemplate::Date, FolderTemplate::Time, FolderTemplate::Job,
                              FolderTemplate::Dive, FolderTemplate::Vehicle};
// A {dive} above this is no dive number of ours (and no int overflows).
constexpr int MaxDive = 999999;
// patternOf() has to match what these formats write: it uses DateFormat itself but spells the time
// as four digits, so a change to TimeFormat needs one there too, or nextDive() misses earlier
// folders.
const char DateFormat[] = "yyyy-MM-dd";
const char TimeFormat[] = "HHmm";

bool isToken(const QString& text)
{
    for (const char* token : Tokens) {
        if (text == QLatin1String(token)) {
            return true;
        }
    }
    return false;
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar(0x7f);
}

// A part's pieces in order: literal text, and tokens with their braces
// (a brace left open starts the last piece).
void piecesOf(const QString& part, QStringList& pieces)
{
    // "A{date}_{job}" gives "A", "{date}", "_" and "{job}". A "}" with no "{" before it is literal
    // text, and the first "}" after a "{" closes it, so "{a{date}" is one piece and no token.
    int from = 0;
    while (from < part.size()) {
        const int open = part.indexOf(QLatin1Char('{'), from);
        if (open < 0) {
            pieces << part.mid(from);
            return;
        }
        if (open > from) {
            pieces << part.mid(from, open - from);
        }
        const int close = part.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            pieces << part.mid(open);
            return;
        }
        pieces << part.mid(open, close - open + 1);
        from = close + 1;
    }
}
} // namespace

FolderTemplate::FolderTemplate(const QString& text) : written(text.trimmed())
{
    check();
}

void FolderTemplate::check()
{
    if (written.isEmpty()) {
        return;
    }
    // where may be an element of parts, so its text is copied before parts is cleared. The loop
    // over parts cannot go on after that, hence the return after each call.
    auto refuse = [this](Problem problem, const QString& where) {
        trouble = problem;
        troubleText = where;
        parts.clear();
    };
    if (written.size() > MaxTemplateLength) {
        refuse(Problem::TooLong, written);
        return;
    }
    for (const QChar c : written) {
        if (isControl(c)) {
            refuse(Problem::Control, written);
            return;
        }
    }
    // Tested before the split, where a leading "/" would show only as an empty first part and be
    // reported as LeavesFolder.
    if (written.startsWith(QLatin1Char('/'))) {
        refuse(Problem::Absolute, written);
        return;
    }
    QString path = written;
    // One "/" at the end names the same folder.
    if (path.endsWith(QLatin1Char('/'))) {
        // Only one is dropped: "a//" becomes "a/", whose second part is empty and so refused.
        path.chop(1);
    }
    parts = path.split(QLatin1Char('/'));
    for (const QString& part : std::as_const(parts)) {
        // The leading "." covers ".", ".." and hidden names in one test.
        if (part.isEmpty() || part.startsWith(QLatin1Char('.'))) {
            refuse(Problem::LeavesFolder, part);
            return;
        }
        if (part == QLatin1String(HistoryFolder)) {
            refuse(Problem::Reserved, part);
            return;
        }
        QStringList pieces;
        // A brace left open is a piece of its own, which no token is.
        piecesOf(part, pieces);
        for (const QString& piece : std::as_const(pieces)) {
            if (piece.startsWith(QLatin1Char('{')) && !isToken(piece)) {
                refuse(Problem::UnknownToken, piece);
                return;
            }
        }
    }
}

QString FolderTemplate::problemWhy() const
{
    switch (trouble) {
    case Problem::None:
        return QString();
    case Problem::UnknownToken:
        return QStringLiteral("%1 is not one of {date}, {time}, {job}, {dive}, {vehicle}")
            .arg(troubleText);
    case Problem::Absolute:
        return QStringLiteral("not a folder inside the download folder (starts with /)");
    case Problem::LeavesFolder:
        return QStringLiteral("not a folder inside the download folder (a part \"%1\")")
            .arg(troubleText);
    case Problem::Reserved:
        return QStringLiteral("a part named %1, the history's folder").arg(troubleText);
    case Problem::Control:
        return QStringLiteral("a control character");
    case Problem::TooLong:
        return QStringLiteral("longer than %1 characters").arg(MaxTemplateLength);
    }
    return QString();
}

QString FolderTemplate::cleanValue(const QString& value)
{
    QString clean;
    for (const QChar c : value) {
        // Control characters go first, since one between two dots would hide a ".." from the loop
        // below.
        if (isControl(c)) {
            continue;
        }
        clean += (c == QLatin1Char('/') || c == QLatin1Char('\\')) ? QChar(QLatin1Char('-')) : c;
    }
    // One pass can leave a new pair: "...." becomes ".." and only then ".".
    while (clean.contains(QLatin1String(".."))) {
        clean.replace(QLatin1String(".."), QLatin1String("."));
    }
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.'))) {
        clean.remove(0, 1);
    }
    // The cut can leave a blank at the end, so the text is trimmed once more.
    clean = clean.left(MaxValueLength).trimmed();
    return clean.isEmpty() ? QStringLiteral("_") : clean;
}

QString FolderTemplate::expandPart(const QString& part, const Values& values, int dive) const
{
    QStringList pieces;
    piecesOf(part, pieces);
    QString name;
    for (const QString& piece : std::as_const(pieces)) {
        if (piece == QLatin1String(Date)) {
            name += values.date.toString(QLatin1String(DateFormat));
        } else if (piece == QLatin1String(Time)) {
            name += values.time.toString(QLatin1String(TimeFormat));
        } else if (piece == QLatin1String(Job)) {
            name += cleanValue(values.job);
        } else if (piece == QLatin1String(Vehicle)) {
            name += cleanValue(values.vehicle.trimmed().isEmpty() ? QLatin1String(NoVehicle)
                                                                  : values.vehicle);
        } else if (piece == QLatin1String(Dive)) {
            // DiveDigits is a least width: 3 gives "03", 120 gives "120".
            name += QStringLiteral("%1").arg(dive, DiveDigits, 10, QLatin1Char('0'));
        } else {
            name += piece;
        }
    }
    // A value never turns a part into the history's folder.
    if (name == QLatin1String(HistoryFolder)) {
        // The job "ascmhl" in the part "{job}" gives "ascmhl_"; check() sees only the template's
        // text and cannot catch this.
        name += QLatin1Char('_');
    }
    return name;
}

QString FolderTemplate::expand(const Values& values, int dive) const
{
    QStringList names;
    for (const QString& part : parts) {
        names << expandPart(part, values, dive);
    }
    return names.join(QLatin1Char('/'));
}

// The date must match exactly, while time, job and vehicle match whatever they were, so a template
// with {date} numbers its dives through the day and not per job. Literal text is escaped, so that
// a "." in it matches only a dot.
QString FolderTemplate::patternOf(const QString& part, const QDate& date) const
{
    QStringList pieces;
    piecesOf(part, pieces);
    QString pattern = QStringLiteral("^");
    bool diveTaken = false;
    for (const QString& piece : std::as_const(pieces)) {
        if (piece == QLatin1String(Date)) {
            pattern += QRegularExpression::escape(date.toString(QLatin1String(DateFormat)));
        } else if (piece == QLatin1String(Time)) {
            pattern += QStringLiteral("[0-9]{4}");
        } else if (piece == QLatin1String(Job) || piece == QLatin1String(Vehicle)) {
            pattern += QStringLiteral(".+");
        } else if (piece == QLatin1String(Dive)) {
            pattern += diveTaken ? QStringLiteral("[0-9]+") : QStringLiteral("([0-9]+)");
            diveTaken = true;
        } else {
            pattern += QRegularExpression::escape(piece);
        }
    }
    return pattern + QLatin1Char('$');
}

int FolderTemplate::nextDive(const QStringList& roots, const Values& values) const
{
    if (!valid() || parts.isEmpty()) {
        return 1;
    }
    // The folders made so far at each level of the template, each with the
    // dive number its name gave (-1: none yet).
    QVector<std::pair<QString, int>> level;
    for (const QString& root : roots) {
        if (!root.isEmpty() && QFileInfo(root).isDir()) {
            level.push_back({root, -1});
        }
    }
    // Each round goes one level deeper, and a folder without a matching subfolder drops out. With
    // "{date}/DIVE{dive}" the first round keeps the day's folder under each root with -1, and the
    // second reads the numbers of the DIVE folders in it.
    for (const QString& part : parts) {
        const QRegularExpression pattern(patternOf(part, values.date));
        QVector<std::pair<QString, int>> next;
        for (const auto& folder : std::as_const(level)) {
            const QStringList names =
                QDir(folder.first).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& name : names) {
                const QRegularExpressionMatch match = pattern.match(name);
                if (!match.hasMatch()) {
                    continue;
                }
                // A part without {dive} passes on the number found above it; a part with {dive}
                // replaces it.
                int dive = folder.second;
                if (pattern.captureCount() > 0) {
                    bool ok = false;
                    const int number = match.captured(1).toInt(&ok);
                    if (!ok || number > MaxDive) {
                        continue;
                    }
                    dive = number;
                }
                next.push_back({folder.first + QLatin1Char('/') + name, dive});
            }
        }
        level = std::move(next);
    }
    // Gaps are not filled: DIVE01 and DIVE05 give 6. Starting at 0 gives 1 when no folder matched.
    int highest = 0;
    for (const auto& folder : std::as_const(level)) {
        highest = qMax(highest, folder.second);
    }
    return highest + 1;
}

QString FolderTemplate::resolve(const QStringList& roots, const Values& values) const
{
    // The disk is read only when the template uses the number. No folder is made here, so a second
    // call before the folder exists gives the same number.
    return expand(values, usesDive() ? nextDive(roots, values) : 1);
}
