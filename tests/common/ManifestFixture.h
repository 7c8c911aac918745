#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// Hand-made manifests for the tests: a folder's files recorded as a download
// would record them (size, modification time, XXH64 of their bytes), one new
// generation per call; files of a manifest as another tool or a damaged disk
// leaves them; and the published schema's verdict on what the program writes.
namespace ManifestFixture {

// Records names (every regular file directly in folder when empty), as
// stored now; false when a file cannot be read or the generation cannot be
// written.
bool record(const QString& folder, const QStringList& names = QStringList());

QByteArray read(const QString& path);
bool write(const QString& path, const QByteArray& bytes);
// Every file below folder (relative path -> bytes).
QMap<QString, QByteArray> snapshot(const QString& folder);

// A generation file as another tool writes one: an author, md5 beside the
// XXH64, a directory hash, a metadata block; entries "name|size|hex".
QByteArray otherGeneration(const QStringList& entries);
// A chain naming files with their C4 IDs (sequence numbers as given),
// with the root's namespace under prefix (none when empty).
QByteArray chain(const QList<QPair<int, QString>>& generations, const QString& folder,
                 const QString& prefix = QString());

// A generation as another tool writes one in formats of its choice, with
// the ignore patterns given (no ignore element when there are none). Each
// entry is "path|size|format=value[:action]|...", format the element's name
// ("md5", "xxh3", "c4", ...).
QByteArray foreignGeneration(const QStringList& entries,
                             const QStringList& patterns = QStringList());
// A history of these generations, numbered from 1, with its chain, in
// folder's "ascmhl" (made when missing); false when a file cannot be written.
bool history(const QString& folder, const QList<QByteArray>& generations);
// A readable history of another tool's generations in folder, each of at
// least bytesEach bytes (entries for clips that are not in the folder), and
// its chain: a history as large as a reader takes, to show who waits for it.
bool largeHistory(const QString& folder, int generations, qint64 bytesEach);

// The schema's folder beside the project (../shared/ascmhl), or empty.
QString schemaFolder();
// Why there is no check: empty when both the schema and xmllint are there.
QString whyNoSchemaCheck();
// xmllint's complaint about file against the generation's (chain false) or
// the chain's schema; empty when it validates.
QString schemaComplaint(const QString& file, bool chain);

// Why the reference implementation beside the schema cannot be run here:
// empty when it can (Debian's python3 with the packages it needs).
QString whyNoReference();
// Runs it with the arguments ("diff", folder); its exit status (-1 when it
// did not finish), with what it said in output.
int reference(const QStringList& arguments, QString* output = nullptr);

} // namespace ManifestFixture
