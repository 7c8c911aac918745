/*
 * Decides which paths a list of ignore patterns leaves out. The constructor turns each pattern
 * into an anchored regular expression through translate(), which splits it at "/" and hands a
 * name's wildcards to translateName(); patterns that give no expression are dropped. ignores()
 * then takes a path through the rules in their order, and the last one that matches decides.
 * carried() makes a full list from a generation's patterns and the fixed ones.
 */
#include "ManifestIgnore.h"

namespace {
const char AnyFolders[] = "**";

// One name's wildcards (no "/" in it) as a regular expression; false for a
// pattern that ends in a lone backslash.
bool translateName(const QString& glob, QString& regex)
{
    int i = 0;
    const int end = glob.size();
    while (i < end) {
        const QChar c = glob.at(i++);
        if (c == QLatin1Char('\\')) {
            if (i == end) {
                return false;
            }
            regex += QRegularExpression::escape(QString(glob.at(i++)));
        } else if (c == QLatin1Char('*')) {
            regex += QStringLiteral("[^/]*");
        } else if (c == QLatin1Char('?')) {
            regex += QStringLiteral("[^/]");
        } else if (c == QLatin1Char('[')) {
            // Looks for the closing bracket. A "]" right after "[" or "[!" belongs to the set, so
            // "[]a]" matches "]" or "a".
            int j = i;
            if (j < end && glob.at(j) == QLatin1Char('!')) {
                ++j;
            }
            if (j < end && glob.at(j) == QLatin1Char(']')) {
                ++j;
            }
            while (j < end && glob.at(j) != QLatin1Char(']')) {
                ++j;
            }
            if (j == end) {
                // No closing bracket: a bracket like any other character.
                regex += QStringLiteral("\\[");
                continue;
            }
            ++j;
            // "[!a-c]" becomes "[^a-c]", while a leading "^" is escaped to stand for itself, and
            // backslashes are doubled for the same reason. The copied part includes the closing
            // bracket.
            QString set = QStringLiteral("[");
            if (glob.at(i) == QLatin1Char('!')) {
                set += QLatin1Char('^');
                ++i;
            } else if (glob.at(i) == QLatin1Char('^')) {
                set += QStringLiteral("\\^");
                ++i;
            }
            set += glob.mid(i, j - i).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            regex += set;
            i = j;
        } else {
            regex += QRegularExpression::escape(QString(c));
        }
    }
    return true;
}

// A pattern as a regular expression over relative paths, or empty for a
// line that names nothing (blank, a comment) or cannot be read.
QString translate(QString pattern, bool& ignored)
{
    pattern = pattern.trimmed();
    ignored = true;
    if (pattern.isEmpty() || pattern.startsWith(QLatin1Char('#')) ||
        pattern == QLatin1String("/")) {
        return QString();
    }
    if (pattern.startsWith(QLatin1Char('!'))) {
        ignored = false;
        pattern.remove(0, 1);
    }
    QStringList names = pattern.split(QLatin1Char('/'));
    // Neighbouring "**" names shrink to one. Going from the end keeps the indices still to visit
    // right after a removal.
    for (int i = names.size() - 1; i > 0; --i) {
        if (names.at(i - 1) == QLatin1String(AnyFolders) &&
            names.at(i) == QLatin1String(AnyFolders)) {
            names.removeAt(i);
        }
    }
    if (names.size() == 2 && names.at(0) == QLatin1String(AnyFolders) && names.at(1).isEmpty()) {
        // "**/": everything inside any folder.
        return QStringLiteral("^.+/.*$");
    }
    // Depth is settled here: "/build" is cut to "build" and matches at the top only, "build" gets
    // "**" in front and matches anywhere, and "a/b" is left tied to the top.
    if (names.first().isEmpty()) {
        // A leading "/": from the top only.
        names.removeFirst();
    } else if (names.size() == 1 || (names.size() == 2 && names.at(1).isEmpty())) {
        // A name alone (or a folder's): at any depth.
        if (names.first() != QLatin1String(AnyFolders)) {
            names.prepend(QLatin1String(AnyFolders));
        }
    }
    if (names.isEmpty()) {
        return QString();
    }
    // "build/" ends up as "^(?:.+/)?build/.*$", which matches what lies in the folder but not the
    // path "build" itself.
    if (names.size() > 1 && names.last().isEmpty()) {
        // A trailing "/": a folder, and all it holds.
        names.last() = QLatin1String(AnyFolders);
    }
    QString regex = QStringLiteral("^");
    bool slash = false;
    const int last = names.size() - 1;
    for (int i = 0; i <= last; ++i) {
        const QString& name = names.at(i);
        if (name == QLatin1String(AnyFolders)) {
            if (i == 0 && i == last) {
                regex += QStringLiteral("[^/]+(?:/.*)?");
            } else if (i == 0) {
                regex += QStringLiteral("(?:.+/)?");
                slash = false;
            } else if (i == last) {
                regex += QStringLiteral("/.*");
            } else {
                regex += QStringLiteral("(?:/.+)?");
                slash = true;
            }
            continue;
        }
        if (slash) {
            regex += QLatin1Char('/');
        }
        // A "*" alone must match at least one character, where translateName() would also allow
        // none.
        if (name == QLatin1String("*")) {
            regex += QStringLiteral("[^/]+");
        } else if (!translateName(name, regex)) {
            return QString();
        }
        if (i == last) {
            regex += QStringLiteral("(?:/.*)?");
        }
        slash = true;
    }
    return regex + QLatin1Char('$');
}

void appendNew(QStringList& to, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        if (!to.contains(pattern)) {
            to << pattern;
        }
    }
}
} // namespace

const QStringList& ManifestIgnore::defaults()
{
    static const QStringList patterns = {QStringLiteral(".DS_Store"), QStringLiteral("ascmhl"),
                                         QStringLiteral("ascmhl/")};
    return patterns;
}

const QStringList& ManifestIgnore::own()
{
    static const QStringList patterns = {QStringLiteral("ascmhl"), QStringLiteral("ascmhl/"),
                                         QStringLiteral(".partial"), QStringLiteral(".partial/")};
    return patterns;
}

bool ManifestIgnore::isOwn(const QString& path)
{
    static const ManifestIgnore program(own());
    return program.ignores(path);
}

QStringList ManifestIgnore::carried(const QStringList& latest)
{
    QStringList patterns;
    // The defaults stand in only for an empty list: "*.tmp" alone is carried with own() but
    // without ".DS_Store". A pattern already listed keeps its earlier place, which counts because
    // later rules win.
    appendNew(patterns, latest.isEmpty() ? defaults() : latest);
    appendNew(patterns, own());
    return patterns;
}

ManifestIgnore::ManifestIgnore(const QStringList& patterns) : list(patterns)
{
    for (const QString& pattern : patterns) {
        Rule rule;
        const QString regex = translate(pattern, rule.ignored);
        if (regex.isEmpty()) {
            continue;
        }
        rule.names = QRegularExpression(regex);
        // A set such as "[z-a]" gets through translate() but is no valid expression, so it makes
        // no rule; list still holds the pattern.
        if (!rule.names.isValid()) {
            continue;
        }
        negated = negated || !rule.ignored;
        rules << rule;
    }
}

bool ManifestIgnore::ignores(const QString& path) const
{
    bool ignored = false;
    for (const Rule& rule : rules) {
        // A rule that could not change the result is not matched. With "*.log" then "!keep.log",
        // keep.log turns true and then false, while x.log stays true.
        if (ignored != rule.ignored && rule.names.match(path).hasMatch()) {
            ignored = rule.ignored;
        }
    }
    return ignored;
}
