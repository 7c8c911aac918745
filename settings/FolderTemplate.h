#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

// The name of the folder a batch stores into under the download folder (and
// the same under each backup folder), made from the download/folder_template
// setting: "{date}_{job}/DIVE{dive}" gives "2026-12-18_NORTH/DIVE03". An
// empty template names the download folder itself. "/" makes subfolders; a
// template that would leave the download folder, or names a token that does
// not exist, is refused. A token's value never holds "/", ".." or a control
// character, so a value cannot move the folder elsewhere.
class FolderTemplate
{
public:
    enum class Problem
    {
        None,
        UnknownToken, // "{name}" that is no token, or a brace left open
        Absolute,     // starts with "/"
        LeavesFolder, // an empty, "." or ".." part, or one that starts with "."
        Reserved,     // a part named as the history folder
        Control,      // a control character
        TooLong,      // longer than MaxTemplateLength
    };

    // What the tokens stand for in one batch.
    struct Values
    {
        QDate date;
        QTime time;
        QString job;
        QString vehicle;
    };

    // The tokens, as written in a template.
    static constexpr const char* Date = "{date}";
    static constexpr const char* Time = "{time}";
    static constexpr const char* Job = "{job}";
    static constexpr const char* Dive = "{dive}";
    static constexpr const char* Vehicle = "{vehicle}";
    // {vehicle} when no link reported a hardware type.
    static constexpr const char* NoVehicle = "vehicle";
    // {dive} has at least this many digits.
    static constexpr int DiveDigits = 2;
    // The longest template, and the longest a token's value is kept.
    static constexpr int MaxTemplateLength = 200;
    static constexpr int MaxValueLength = 64;
    // The folder each offload keeps its history in, which no part may be named.
    static constexpr const char* HistoryFolder = "ascmhl";

    FolderTemplate() = default;
    explicit FolderTemplate(const QString& text);

    QString text() const { return written; }
    // Empty: the batch stores into the download folder itself.
    bool isEmpty() const { return written.trimmed().isEmpty(); }
    bool valid() const { return trouble == Problem::None; }
    Problem problem() const { return trouble; }
    // The part of the template the problem is in (the unknown token, or the
    // part that leaves the folder).
    QString problemText() const { return troubleText; }
    // The problem in plain English, for the settings' log.
    QString problemWhy() const;
    bool usesJob() const { return written.contains(QLatin1String(Job)); }
    bool usesDive() const { return written.contains(QLatin1String(Dive)); }

    // The folder's path relative to the download folder, without a leading
    // or trailing "/", with {dive} as dive; empty when the template is empty
    // or refused.
    QString expand(const Values& values, int dive) const;
    // One more than the highest {dive} of a folder already made from this
    // template for values.date under any of the folders in roots (1 when
    // there is none). Reads the disk.
    int nextDive(const QStringList& roots, const Values& values) const;
    // expand() with nextDive(): the folder a batch starting now stores into.
    QString resolve(const QStringList& roots, const Values& values) const;

    // A token's value as it goes into a name: no control character, "/" or
    // "\" made "-", no "..", no leading ".", at most MaxValueLength
    // characters; "_" when nothing is left.
    static QString cleanValue(const QString& value);

private:
    // The template's parts between "/", each as literal text and tokens.
    QStringList parts;
    QString written;
    Problem trouble = Problem::None;
    QString troubleText;

    void check();
    QString expandPart(const QString& part, const Values& values, int dive) const;
    // The pattern a folder made from part for date matches; {dive} its one
    // capture (the first, when given twice).
    QString patternOf(const QString& part, const QDate& date) const;
};
