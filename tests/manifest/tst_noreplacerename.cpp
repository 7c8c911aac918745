#include "NoReplaceRename.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum class Way
{
    Chain, // rename(): the first way the file system has
    Flag,
    Link,
    Look,
};

// What stands where the file is renamed to, and from where.
enum class Place
{
    Free,         // the new name is free, in the same folder
    OtherFolder,  // free, in another folder than the old name's
    TakenByFile,  // a file has the new name
    TakenByOther, // a file has it in the other folder
    TakenByDir,   // a folder has it
    TakenByLink,  // a link to nowhere has it
    NoSource,     // there is nothing under the old name
    NotAFolder,   // the new name's folder descriptor is a file's
};

constexpr char OldName[] = "part";
constexpr char NewName[] = "F1.MP4";
const QByteArray NewBytes("the new recording");
const QByteArray OldBytes("what the name held");

int call(Way way, int fromDir, int toDir)
{
    switch (way) {
    case Way::Chain:
        return NoReplaceRename::rename(fromDir, OldName, toDir, NewName);
    case Way::Flag:
        return NoReplaceRename::withFlag(fromDir, OldName, toDir, NewName);
    case Way::Link:
        return NoReplaceRename::byLink(fromDir, OldName, toDir, NewName);
    case Way::Look:
        return NoReplaceRename::afterLooking(fromDir, OldName, toDir, NewName);
    }
    return -1;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int openFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Place)

class tst_NoReplaceRename : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void renames_data();
    void renames();
};

void tst_NoReplaceRename::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

// Every way gives the same answer, so that a file system that has only the
// last one keeps a taken name as the first keeps it. The ways a file system
// lacks cannot be made to fail here; each is run on its own instead.
void tst_NoReplaceRename::renames_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<Place>("place");
    QTest::addColumn<int>("error");

    const QList<QPair<Way, const char*>> ways = {
        {Way::Chain, "chain"}, {Way::Flag, "flag"}, {Way::Link, "link"}, {Way::Look, "look"}};
    const QList<std::tuple<Place, const char*, int>> places = {
        {Place::Free, "free", 0},
        {Place::OtherFolder, "other folder", 0},
        {Place::TakenByFile, "taken by a file", EEXIST},
        {Place::TakenByOther, "taken in the other folder", EEXIST},
        {Place::TakenByDir, "taken by a folder", EEXIST},
        {Place::TakenByLink, "taken by a link to nowhere", EEXIST},
        {Place::NoSource, "no old name", ENOENT},
        {Place::NotAFolder, "folder descriptor of a file", ENOTDIR},
    };
    for (const auto& way : ways) {
        for (const auto& place : places) {
            QTest::addRow("%s: %s", way.second, std::get<1>(place))
                << way.first << std::get<0>(place) << std::get<2>(place);
        }
    }
}

void tst_NoReplaceRename::renames()
{
    QFETCH(Way, way);
    QFETCH(Place, place);
    QFETCH(int, error);

    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString from = top.filePath("from");
    const bool otherFolder = place == Place::OtherFolder || place == Place::TakenByOther;
    const QString to = otherFolder ? top.filePath("to") : from;
    QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
    const QString oldPath = from + '/' + OldName;
    const QString newPath = to + '/' + NewName;
    if (place != Place::NoSource) {
        QVERIFY(write(oldPath, NewBytes));
    }
    switch (place) {
    case Place::TakenByFile:
    case Place::TakenByOther:
        QVERIFY(write(newPath, OldBytes));
        break;
    case Place::TakenByDir:
        QVERIFY(QDir().mkdir(newPath));
        break;
    case Place::TakenByLink:
        QVERIFY(QFile::link(top.filePath("nowhere"), newPath));
        break;
    case Place::NotAFolder:
        QVERIFY(write(top.filePath("file"), OldBytes));
        break;
    default:
        break;
    }

    const int fromDir = openFolder(from);
    const int toDir =
        place == Place::NotAFolder
            ? ::open(QFile::encodeName(top.filePath("file")).constData(), O_RDONLY | O_CLOEXEC)
            : openFolder(to);
    QVERIFY(fromDir >= 0 && toDir >= 0);
    errno = 0;
    const int result = call(way, fromDir, toDir);
    const int got = result == 0 ? 0 : errno;
    ::close(fromDir);
    ::close(toDir);

    QVERIFY2(result == 0 || result == -1, "the result is 0 or -1");
    QVERIFY2(got == error, qPrintable(QStringLiteral("errno %1 (%2), not %3")
                                          .arg(got)
                                          .arg(QString::fromLocal8Bit(std::strerror(got)))
                                          .arg(error)));
    if (error == 0) {
        QCOMPARE(read(newPath), NewBytes);
        QVERIFY2(!QFileInfo::exists(oldPath), "the old name is still there after the rename");
        return;
    }
    if (place != Place::NoSource) {
        QCOMPARE(read(oldPath), NewBytes);
    }
    switch (place) {
    case Place::TakenByFile:
    case Place::TakenByOther:
        QCOMPARE(read(newPath), OldBytes);
        break;
    case Place::TakenByDir:
        QVERIFY2(QFileInfo(newPath).isDir(), "the folder in the new name's place went");
        break;
    case Place::TakenByLink:
        QVERIFY2(QFileInfo(newPath).isSymLink(), "the link in the new name's place went");
        QVERIFY2(!QFileInfo::exists(top.filePath("nowhere")), "a file was made through the link");
        break;
    default:
        QVERIFY2(!QFileInfo::exists(newPath), "a failed rename made the new name");
        break;
    }
}

QTEST_GUILESS_MAIN(tst_NoReplaceRename)
#include "tst_noreplacerename.moc"
