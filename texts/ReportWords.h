#pragma once

#include "BatchReport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A batch's report as a page and as a table for spreadsheets, in the
// language of the translator in force (context "MainWindow"): the verdict
// first, then the vehicle, the camera, the dive folder, the job, the times,
// the bytes and the speed, then one row per recording (name, camera date,
// size, XXH64, the folders it is verified in, its outcome). Safe to call on
// any thread.
namespace ReportWords {

// Whether the batch's recordings are safe, and what is not and why.
QString verdict(const BatchReport& report);
// One self-contained UTF-8 page: no script, no external resource, every
// text escaped.
QByteArray html(const BatchReport& report);
// The rows with their header, RFC 4180: CRLF line ends, every field quoted;
// UTF-8 with a byte order mark, so that spreadsheets read it as such.
QByteArray csv(const BatchReport& report);
// One field as the table holds it: quoted, its quotes doubled, and a text a
// spreadsheet would take for a formula (a first "=", "+", "-", "@", tab or
// carriage return) led by an apostrophe.
QString csvField(const QString& text);
// Both, for BatchEngine::setReportWriter().
BatchReport::Files files(const BatchReport& report);

} // namespace ReportWords
