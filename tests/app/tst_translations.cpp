#include "TestEnvironment.h"
#include "TranslationTable.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QResource>
#include <QTranslator>
#include <QtEndian>
#include <QtTest>

// Checks the compiled-in resource collection: it is registered without anyone
// calling its init function, holds the icon and the two translation files
// uncompressed, and the files hold exactly the language table.
class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resourcesStoredPlain_data();
    void resourcesStoredPlain();
    void english_data();
    void english();
    void chinese_data();
    void chinese();
    void languageAndPluralRule_data();
    void languageAndPluralRule();
    void buttons_data();
    void buttons();
    void everyTextIsInTheTable();
    void icon();

private:
    static void addRows();
};

namespace {

const char* const Context = "MainWindow";
const QString EnglishFile = QStringLiteral(":/translation/kelpy_english.qm");
const QString ChineseFile = QStringLiteral(":/translation/kelpy_chinese.qm");
const QString IconFile = QStringLiteral(":/Images/appicon.png");
const char* const ButtonContext = "QPlatformTheme";
// The form's title: the English file has no entry for it.
constexpr int TitleRow = 23;

constexpr int IconWidth = 2517;
constexpr int IconHeight = 2591;

// Section tags of a .qm file and the bytes of the English plural rule
// ("the number equals 1": the equality operator, then 1).
constexpr quint8 QmMagic[16] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
constexpr quint8 TagNumerusRules = 0x88;
constexpr quint8 TagLanguage = 0xa7;
const QByteArray EnglishPluralRule("\x01\x01", 2);

// The sections of a .qm file by tag; an empty map if the file is not one.
QMap<quint8, QByteArray> qmSections(const QByteArray& data)
{
    QMap<quint8, QByteArray> sections;
    if (data.size() < int(sizeof QmMagic) ||
        memcmp(data.constData(), QmMagic, sizeof QmMagic) != 0) {
        return sections;
    }
    int pos = sizeof QmMagic;
    while (pos + 5 <= data.size()) {
        const quint8 tag = quint8(data.at(pos));
        const quint32 length = qFromBigEndian<quint32>(data.constData() + pos + 1);
        pos += 5;
        if (length > quint32(data.size() - pos)) {
            return {};
        }
        sections.insert(tag, data.mid(pos, int(length)));
        pos += int(length);
    }
    return sections;
}

QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace

void tst_Translations::initTestCase()
{
    QVERIFY2(TestEnvironment::isIsolated(), "tests must run under tests/isolate.sh");
}

void tst_Translations::resourcesStoredPlain_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("icon") << IconFile;
    QTest::newRow("chinese") << ChineseFile;
    QTest::newRow("english") << EnglishFile;
}

void tst_Translations::resourcesStoredPlain()
{
    QFETCH(QString, path);
    const QResource resource(path, QLocale::c());
    QVERIFY2(resource.isValid(), qPrintable(path + " is not registered"));
    QVERIFY2(resource.compressionAlgorithm() == QResource::NoCompression,
             qPrintable(path + " is stored compressed"));
    QVERIFY2(resource.size() > 0, qPrintable(path + " is empty"));
    // Without locale variants every locale finds the same data.
    for (const char* name : {"zh_CN", "en_US", "de_DE"}) {
        QVERIFY2(QResource(path, QLocale(name)).data() == resource.data(),
                 qPrintable(path + " has a variant for " + name));
    }
}

void tst_Translations::addRows()
{
    QTest::addColumn<int>("number");
    for (const TranslationTable::Row& row : TranslationTable::rows()) {
        QTest::addRow("%d %s", row.number, row.source) << row.number;
    }
}

void tst_Translations::english_data()
{
    addRows();
}

// Every row but the form's title is translated to itself; the title has no
// entry, so the English file never turns "MainWindow" into anything else.
void tst_Translations::english()
{
    QFETCH(int, number);
    QTranslator translator;
    QVERIFY2(translator.load(EnglishFile), "the English file does not load");
    const QString source = TranslationTable::source(number);
    const QString translated = translator.translate(Context, source.toUtf8().constData());
    if (number != TitleRow) {
        QCOMPARE(translated, source);
    } else {
        QVERIFY2(translated.isEmpty(),
                 qPrintable("English file translates MainWindow to " + translated));
    }
}

void tst_Translations::chinese_data()
{
    addRows();
}

void tst_Translations::chinese()
{
    QFETCH(int, number);
    QTranslator translator;
    QVERIFY2(translator.load(ChineseFile), "the Chinese file does not load");
    const QString source = TranslationTable::source(number);
    QCOMPARE(translator.translate(Context, source.toUtf8().constData()),
             TranslationTable::chinese(number));
    // The same source in another context is not translated.
    QVERIFY(translator.translate("OtherContext", source.toUtf8().constData()).isEmpty());
}

void tst_Translations::languageAndPluralRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("pluralRule");
    QTest::addColumn<int>("messages");
    const int rows = TranslationTable::rows().size();
    QTest::newRow("english") << EnglishFile << "en" << EnglishPluralRule << rows - 1;
    QTest::newRow("chinese") << ChineseFile << "zh_CN" << QByteArray() << rows;
}

void tst_Translations::languageAndPluralRule()
{
    QFETCH(QString, path);
    QFETCH(QString, language);
    QFETCH(QByteArray, pluralRule);
    QFETCH(int, messages);

    const QMap<quint8, QByteArray> sections = qmSections(resourceBytes(path));
    QVERIFY2(!sections.isEmpty(), qPrintable(path + " is not a translation file"));
    QCOMPARE(QString::fromLatin1(sections.value(TagLanguage)), language);
    QVERIFY2(sections.contains(TagNumerusRules) == !pluralRule.isEmpty(),
             "only the English file carries a plural rule");
    QCOMPARE(sections.value(TagNumerusRules), pluralRule);

    // Count the table's texts that the file translates, to catch an extra
    // message that the table does not know.
    QTranslator translator;
    QVERIFY(translator.load(path));
    int translated = 0;
    for (const TranslationTable::Row& row : TranslationTable::rows()) {
        translated += translator.translate(Context, row.source).isEmpty() ? 0 : 1;
    }
    QCOMPARE(translated, messages);
}

void tst_Translations::buttons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("english") << EnglishFile << false;
    QTest::newRow("chinese") << ChineseFile << true;
}

// The message boxes' standard buttons take Qt's own texts, which the files
// translate too, so a box is in the window's language to its buttons.
void tst_Translations::buttons()
{
    QFETCH(QString, path);
    QFETCH(bool, chinese);
    QTranslator translator;
    QVERIFY(translator.load(path));
    for (const TranslationTable::Row& row : TranslationTable::buttonRows()) {
        QCOMPARE(translator.translate(ButtonContext, row.source),
                 QString::fromUtf8(chinese ? row.chinese : row.source));
    }
}

// Every text that the window's code passes to tr() is a row of the table, so
// the checks above cover each one of them in both files.
void tst_Translations::everyTextIsInTheTable()
{
    const QString source = qEnvironmentVariable("KELPY_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "KELPY_SOURCE_DIR is not set");
    // The window's sources, the texts both front ends share, and kelpy-offload.
    QStringList files;
    for (const char* folder : {"/app", "/texts", "/offload"}) {
        const QDir dir(source + folder);
        const QStringList names = dir.entryList({"*.cpp"}, QDir::Files);
        QVERIFY2(!names.isEmpty(), qPrintable("no sources in " + dir.path()));
        for (const QString& name : names) {
            files << dir.filePath(name);
        }
    }
    // tr("...") with the literal's escaped quotes and backslashes.
    const QRegularExpression call(R"re(\btr\(\s*"((?:[^"\\]|\\.)*)")re");
    QStringList missing;
    int found = 0;
    for (const QString& name : files) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = call.globalMatch(text); it.hasNext();) {
            QString literal = it.next().captured(1);
            literal.replace("\\\"", "\"").replace("\\\\", "\\");
            ++found;
            if (TranslationTable::numberOf(literal) == 0) {
                missing << name + ": " + literal;
            }
        }
    }
    QVERIFY2(found > TitleRow, "the sources' tr() calls were not found");
    QVERIFY2(missing.isEmpty(), qPrintable("not in the table: " + missing.join("; ")));
}

void tst_Translations::icon()
{
    const QByteArray png = resourceBytes(IconFile);
    QVERIFY2(png.startsWith("\x89PNG\r\n\x1a\n"), "the icon is not a PNG file");
    // IHDR: width, height, bit depth 8, colour type 6 (red, green, blue, alpha).
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 16), quint32(IconWidth));
    QCOMPARE(qFromBigEndian<quint32>(png.constData() + 20), quint32(IconHeight));
    QCOMPARE(int(quint8(png.at(24))), 8);
    QCOMPARE(int(quint8(png.at(25))), 6);

    const QImage image(IconFile);
    QVERIFY2(!image.isNull(), "the icon does not decode");
    QCOMPARE(image.size(), QSize(IconWidth, IconHeight));
    QVERIFY(image.hasAlphaChannel());
    // An emblem on a rounded square: see-through corners, an opaque middle.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(IconWidth / 2, IconHeight / 2)), 255);
}

QTEST_GUILESS_MAIN(tst_Translations)
#include "tst_translations.moc"
