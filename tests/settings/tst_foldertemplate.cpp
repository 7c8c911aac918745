/*
 * Checks how FolderTemplate turns a template into a folder name, from plain text up to real
 * directories. The constructor judges the template, so the tests ask valid() before they trust a
 * name. expand() is given the dive number, while resolve() works it out from folders that make()
 * has laid out in temporary directories. The date and time come from day() and stay fixed, which
 * lets the expected names be written out as literals.
 */
#include "FolderTemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The dive folder's name from its template: the tokens, the dive counter
// over the folders already made, and the templates that are refused.
class tst_FolderTemplate : public QObject
{
    Q_OBJECT

private slots:
    void expand_data();
    void expand();
    void refused_data();
    void refused();
    void nextDive_data();
    void nextDive();
};

namespace {
// The time carries seconds that no expected name shows: 9:05:30 appears as "0905".
FolderTemplate::Values day(const QString& job = QStringLiteral("NORTH"),
                           const QString& vehicle = QStringLiteral("7"))
{
    return {QDate(2026, 12, 18), QTime(9, 5, 30), job, vehicle};
}

// Makes each path under root, a folder, or a file when it ends in "#".
void make(const QString& root, const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.endsWith(QLatin1Char('#'))) {
            const QString file = root + QLatin1Char('/') + path.chopped(1);
            // Opening a file for writing does not create its parent folders, so they are made
            // first.
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QFile made(file);
            // The file stays empty; that it exists under a folder's name is all a row needs.
            QVERIFY(made.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + path));
        }
    }
}
} // namespace

void tst_FolderTemplate::expand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<int>("dive");
    QTest::addColumn<QString>("expected");
    // An empty template is valid and stands for the download folder itself, not for an error.
    QTest::newRow("empty: the folder itself") << ""
                                              << "J"
                                              << "7" << 1 << "";
    // The dive number is padded to two digits, 3 becoming "03"; the row with 104 shows that this
    // is a minimum width and nothing is cut.
    QTest::newRow("every token") << "{date}_{time}_{job}_{vehicle}_{dive}"
                                 << "NORTH"
                                 << "7" << 3 << "2026-12-18_0905_NORTH_7_03";
    QTest::newRow("subfolders") << "{date}/{job}/DIVE{dive}"
                                << "NORTH"
                                << "7" << 12 << "2026-12-18/NORTH/DIVE12";
    QTest::newRow("three digits stay") << "D{dive}"
                                       << "J"
                                       << "7" << 104 << "D104";
    // A single slash at the end is dropped, whereas an empty part in the middle is refused, as
    // refused_data() shows.
    QTest::newRow("trailing slash") << "{date}/"
                                    << "J"
                                    << "7" << 1 << "2026-12-18";
    // An empty vehicle is replaced by the token's own word, so the name does not come out empty.
    QTest::newRow("not linked") << "{vehicle}"
                                << "J"
                                << "" << 1 << "vehicle";
    // A slash typed in the template makes a subfolder, but one inside a value becomes "-", so a
    // value cannot add a level.
    QTest::newRow("vehicle with /") << "{date}/{vehicle}"
                                    << "J"
                                    << "ROV/2" << 1 << "2026-12-18/ROV-2";
    // Neither slash survives and no two dots stay side by side, which leaves one plain folder
    // name.
    QTest::newRow("job that climbs") << "{job}"
                                     << "../../etc"
                                     << "7" << 1 << "-.-etc";
    // The dots come out as an underscore, so the token still leaves something in the name.
    QTest::newRow("job of dots") << "x{job}"
                                 << "..."
                                 << "7" << 1 << "x_";
    // Control characters are dropped from a value without a substitute; in the template's own text
    // they are a reason to refuse it.
    QTest::newRow("job with control characters")
        << "{job}" << QStringLiteral("A\nB\tC\u0001") << "7" << 1 << "ABC";
    // A value equal to the reserved name is altered with an underscore, while a template that
    // spells the name itself is refused.
    QTest::newRow("job named as the history") << "{job}"
                                              << "ascmhl"
                                              << "7" << 1 << "ascmhl_";
    // The expected length comes from the constant, so the row follows a changed limit as long as
    // that stays within the 100 characters supplied.
    QTest::newRow("long job cut") << "{job}" << QString(100, QLatin1Char('j')) << "7" << 1
                                  << QString(FolderTemplate::MaxValueLength, QLatin1Char('j'));
}

void tst_FolderTemplate::expand()
{
    QFETCH(QString, text);
    QFETCH(QString, job);
    QFETCH(QString, vehicle);
    QFETCH(int, dive);
    QFETCH(QString, expected);
    const FolderTemplate folder(text);
    QVERIFY2(folder.valid(), qPrintable(folder.problemWhy()));
    const QString name = folder.expand(day(job, vehicle), dive);
    QCOMPARE(name, expected);
    // Holds for whatever the row expects: a mistaken expected name that climbs out would still
    // fail here.
    QVERIFY2(!name.startsWith(QLatin1Char('/')) && !name.split('/').contains(QStringLiteral("..")),
             "the name leaves the download folder");
}

void tst_FolderTemplate::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("problem");
    // The piece the refusal points at: a token, one part of the path, or the whole template when
    // the fault lies in no single part.
    QTest::addColumn<QString>("where");
    using P = FolderTemplate::Problem;
    QTest::newRow("unknown token") << "{date}_{site}" << int(P::UnknownToken) << "{site}";
    QTest::newRow("token in the wrong case") << "{Date}" << int(P::UnknownToken) << "{Date}";
    // With no closing brace, the piece runs from the open brace to the end of the text.
    QTest::newRow("brace left open") << "{date}_{dive" << int(P::UnknownToken) << "{dive";
    QTest::newRow("absolute") << "/tmp/{date}" << int(P::Absolute) << "/tmp/{date}";
    QTest::newRow("climbs") << "../{date}" << int(P::LeavesFolder) << "..";
    // Refused for containing a ".." part at all, without working out where the path would end up.
    QTest::newRow("climbs in the middle") << "{date}/../../x" << int(P::LeavesFolder) << "..";
    QTest::newRow("dot part") << "./{date}" << int(P::LeavesFolder) << ".";
    QTest::newRow("hidden part, the parts' folder")
        << ".partial" << int(P::LeavesFolder) << ".partial";
    QTest::newRow("empty part") << "{date}//x" << int(P::LeavesFolder) << "";
    QTest::newRow("the history's folder") << "ascmhl/{date}" << int(P::Reserved) << "ascmhl";
    QTest::newRow("control character")
        << QStringLiteral("{date}\n{dive}") << int(P::Control) << QStringLiteral("{date}\n{dive}");
    // One character over the limit, the shortest text that has to fail for its length.
    QTest::newRow("too long") << QString(FolderTemplate::MaxTemplateLength + 1, QLatin1Char('x'))
                              << int(P::TooLong)
                              << QString(FolderTemplate::MaxTemplateLength + 1, QLatin1Char('x'));
}

void tst_FolderTemplate::refused()
{
    QFETCH(QString, text);
    QFETCH(int, problem);
    QFETCH(QString, where);
    const FolderTemplate folder(text);
    QVERIFY2(!folder.valid(), "a template that is no folder inside the download folder passed");
    // Both sides are int because the table stores the problem as a number.
    QCOMPARE(int(folder.problem()), problem);
    QCOMPARE(folder.problemText(), where);
    QVERIFY2(!folder.problemWhy().isEmpty(), "the refusal says no reason");
    // A refused template names no folder at all, rather than a part of one.
    QCOMPARE(folder.expand(day(), 1), QString());
}

void tst_FolderTemplate::nextDive_data()
{
    QTest::addColumn<QString>("text");
    // Made under the download folder, and under a backup folder.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("backupMade");
    QTest::addColumn<QString>("expected");
    const QString t = QStringLiteral("{date}_DIVE{dive}");
    QTest::newRow("first of the day") << t << QStringList() << QStringList() << "2026-12-18_DIVE01";
    QTest::newRow("third of the day") << t << QStringList{"2026-12-18_DIVE01", "2026-12-18_DIVE02"}
                                      << QStringList() << "2026-12-18_DIVE03";
    // The counter goes one past the highest number, 05 to 06, and does not fill the gap at 02 to
    // 04.
    QTest::newRow("after a gap, the highest counts")
        << t << QStringList{"2026-12-18_DIVE01", "2026-12-18_DIVE05"} << QStringList()
        << "2026-12-18_DIVE06";
    QTest::newRow("other days do not count")
        << t << QStringList{"2026-12-17_DIVE04", "2026-12-19_DIVE09"} << QStringList()
        << "2026-12-18_DIVE01";
    // Near misses, one each: another word before the number, text after it, no date, and a letter
    // where digits belong. A folder counts if its whole name fits the template.
    QTest::newRow("other templates' folders do not count")
        << t << QStringList{"2026-12-18_X07", "2026-12-18_DIVE02_old", "DIVE08", "2026-12-18_DIVEx"}
        << QStringList() << "2026-12-18_DIVE01";
    // The "#" makes DIVE06 a file, so the answer is 02 and not 07.
    QTest::newRow("a file is no folder made")
        << t << QStringList{"2026-12-18_DIVE01", "2026-12-18_DIVE06#"} << QStringList()
        << "2026-12-18_DIVE02";
    QTest::newRow("the backup's folders count too")
        << t << QStringList{"2026-12-18_DIVE01"} << QStringList{"2026-12-18_DIVE03"}
        << "2026-12-18_DIVE04";
    // The job is matched as any text, even with an underscore in it, so "A_B" with 04 leads to 05
    // under today's job.
    QTest::newRow("any job of the day counts")
        << "{date}_{job}_{dive}" << QStringList{"2026-12-18_SOUTH_02", "2026-12-18_A_B_04"}
        << QStringList() << "2026-12-18_NORTH_05";
    // Any four digits pass for the time. "07000" has five, so its 09 is ignored and 01 leads to
    // 02.
    QTest::newRow("any time of the day counts")
        << "{date}_{time}_{dive}" << QStringList{"2026-12-18_0700_01", "2026-12-18_07000_09"}
        << QStringList() << "2026-12-18_0905_02";
    QTest::newRow("in subfolders")
        << "{date}/DIVE{dive}"
        << QStringList{"2026-12-18/DIVE01", "2026-12-18/DIVE02", "2026-12-17/DIVE07"}
        << QStringList() << "2026-12-18/DIVE03";
    // The number sits in the upper folder, but it counts if the day's folder lies beneath it:
    // DIVE03 does, DIVE09 holds another day.
    QTest::newRow("the dive above the day")
        << "DIVE{dive}/{date}" << QStringList{"DIVE03/2026-12-18", "DIVE09/2026-12-17"}
        << QStringList() << "DIVE04/2026-12-18";
    // Without a dive token there is nothing to count, so the existing folder's name is given
    // again.
    QTest::newRow("a template that names an existing folder")
        << "{date}_{job}" << QStringList{"2026-12-18_NORTH"} << QStringList() << "2026-12-18_NORTH";
}

void tst_FolderTemplate::nextDive()
{
    QFETCH(QString, text);
    QFETCH(QStringList, made);
    QFETCH(QStringList, backupMade);
    QFETCH(QString, expected);
    // Fresh directories for each row, removed when the test returns, so one row's folders cannot
    // raise another's count.
    QTemporaryDir download;
    QTemporaryDir backup;
    QVERIFY(download.isValid() && backup.isValid());
    make(download.path(), made);
    make(backup.path(), backupMade);
    const FolderTemplate folder(text);
    QVERIFY2(folder.valid(), qPrintable(folder.problemWhy()));
    // A backup that is not there is no reason to fail.
    const QStringList roots{download.path() + '/', backup.path() + '/', backup.path() + "/absent/"};
    // The result is a name relative to the roots, found by looking at the disk, so the folders
    // have to be made before this call.
    QCOMPARE(folder.resolve(roots, day()), expected);
}

QTEST_GUILESS_MAIN(tst_FolderTemplate)
#include "tst_foldertemplate.moc"
