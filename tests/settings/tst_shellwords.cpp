/*
 * Runs ShellWords::split() over a table of command texts and compares its answer and its word list
 * with the row, then checks that splits() gives the same answer. The rows come in two groups:
 * texts that split into words, and texts that are refused for an open quote, a trailing backslash
 * or something only a shell could carry out. A refused row expects an empty list, not the words
 * found so far.
 */
#include "ShellWords.h"

#include <QDir>
#include <QtTest>

// The command after a download is split as a shell splits it, and what only a
// shell would act on is refused: no text reaches the program as an argument
// it was not written as.
class tst_ShellWords : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void tst_ShellWords::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("splits");
    QTest::addColumn<QStringList>("words");
    const QString home = QDir::homePath();
    QTest::newRow("empty") << "" << true << QStringList();
    QTest::newRow("blanks") << " \t \n" << true << QStringList();
    QTest::newRow("program alone") << "/usr/bin/upload" << true << QStringList{"/usr/bin/upload"};
    QTest::newRow("blanks part words") << "  upload\t--to  host \n"
                                       << true << QStringList{"upload", "--to", "host"};
    QTest::newRow("single quotes keep blanks")
        << "upload 'dive one'" << true << QStringList{"upload", "dive one"};
    QTest::newRow("single quotes keep everything")
        << R"(upload '$HOME `x` \ " ; |')" << true << QStringList{"upload", R"($HOME `x` \ " ; |)"};
    QTest::newRow("double quotes keep blanks and single quotes")
        << R"(upload "it's a dive")" << true << QStringList{"upload", "it's a dive"};
    // Inside double quotes a backslash is dropped only before a double quote, a backslash, a
    // dollar sign or a backtick. Before any other character, as in \x, it stays.
    QTest::newRow("backslash in double quotes")
        << R"(upload "a\"b\\c\$d\`e\x")" << true << QStringList{"upload", R"(a"b\c$d`e\x)"};
    QTest::newRow("backslash outside quotes") << R"(upload dive\ one \; \$x \\)" << true
                                              << QStringList{"upload", "dive one", ";", "$x", "\\"};
    // The text holds a backslash followed by a real line break. Both vanish, so "dive" and "one"
    // become one word.
    QTest::newRow("backslash and line break joins")
        << "upload dive\\\none" << true << QStringList{"upload", "diveone"};
    QTest::newRow("quotes join a word") << R"(up'lo'"ad"ed)" << true << QStringList{"uploaded"};
    QTest::newRow("empty quotes make a word")
        << R"(upload '' "")" << true << QStringList{"upload", "", ""};
    // The tilde becomes the home folder only when it is unquoted, starts the word and has a slash
    // after it.
    QTest::newRow("tilde at a word's start")
        << "~/bin/upload ~/x a~/b '~/c'" << true
        << QStringList{home + "/bin/upload", home + "/x", "a~/b", "~/c"};
    QTest::newRow("tilde alone stays") << "upload ~" << true << QStringList{"upload", "~"};
    // Patterns pass through as plain text, and no file names are looked up.
    QTest::newRow("globs stay") << "upload *.mp4 ?" << true << QStringList{"upload", "*.mp4", "?"};
    QTest::newRow("open single quote") << "upload 'dive" << false << QStringList();
    QTest::newRow("open double quote") << "upload \"dive" << false << QStringList();
    QTest::newRow("lone backslash at the end") << "upload \\" << false << QStringList();
    QTest::newRow("semicolon") << "upload; touch x" << false << QStringList();
    QTest::newRow("pipe") << "upload | mail" << false << QStringList();
    QTest::newRow("and") << "upload && touch x" << false << QStringList();
    QTest::newRow("background") << "upload &" << false << QStringList();
    QTest::newRow("redirection out") << "upload > log" << false << QStringList();
    QTest::newRow("redirection in") << "upload < x" << false << QStringList();
    QTest::newRow("subshell") << "(upload)" << false << QStringList();
    QTest::newRow("command substitution") << "upload $(touch x)" << false << QStringList();
    QTest::newRow("backticks") << "upload `touch x`" << false << QStringList();
    QTest::newRow("variable") << "upload $HOME" << false << QStringList();
    // Double quotes do not shield a dollar sign or a backtick; single quotes or a backslash do, as
    // in the rows above.
    QTest::newRow("variable in double quotes") << "upload \"$HOME\"" << false << QStringList();
    QTest::newRow("backticks in double quotes") << "upload \"`x`\"" << false << QStringList();
}

void tst_ShellWords::split()
{
    QFETCH(QString, text);
    QFETCH(bool, splits);
    QFETCH(QStringList, words);
    // Filled beforehand to show that split() replaces the old contents, on refusal too.
    QStringList got{"left over"};
    QCOMPARE(ShellWords::split(text, got), splits);
    QCOMPARE(got, words);
    QCOMPARE(ShellWords::splits(text), splits);
}

QTEST_GUILESS_MAIN(tst_ShellWords)
#include "tst_shellwords.moc"
