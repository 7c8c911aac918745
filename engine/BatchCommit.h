#pragma once

#include "BatchDestination.h"
#include "BatchReport.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class JobThread;

// The end of a download batch: each folder's generation, with the batch's
// report beside it and the front end's notes on who and what it was for,
// written on a worker, so that no write or flush holds the owner's thread;
// then where each folder's report went. The report's context and its writer
// are the front end's, set before the batch.
class BatchCommit : public QObject
{
    Q_OBJECT

public:
    // The report files of a batch, once its generations are written.
    struct ReportPaths
    {
        // Absolute paths; empty where the folder has none.
        QString html;
        QString csv;
        bool written() const { return !html.isEmpty(); }
    };
    // Endings of the report's file names after the generation's name.
    static constexpr const char* HtmlReportSuffix = "_report.html";
    static constexpr const char* CsvReportSuffix = "_report.csv";

    explicit BatchCommit(QObject* parent = nullptr);
    // Waits for generations being written (see waitHere()).
    ~BatchCommit() override;

    // What the front end knows of the next batch, and the writer that words
    // its report (none: no report).
    void setContext(const BatchReport::Context& context) { reportContext = context; }
    void setWriter(BatchReport::Writer writer) { reportWriter = std::move(writer); }
    const BatchReport::Context& context() const { return reportContext; }
    // The preparation made the batch's dive folder: the report names it, and
    // the job of its template unless the front end gave one.
    void nameDive(const QString& dive, const QString& job);

    // A batch starts: the last one's reports are no longer told.
    void clear() { reportPaths.clear(); }
    // Generations are being written: committed() comes next.
    bool writing() const { return committer != nullptr; }
    // Hands what each folder read and recorded (left empty in destinations,
    // the folders and their locks kept) and the batch's report, ended at
    // report.ended, to a worker that writes each generation with entries;
    // committed() once they are on disk (or said not written). False when
    // there is nothing to hand over: no committed() then.
    bool start(std::vector<BatchDestination>& destinations, const BatchReport& report);
    // Waits for the generations being written, telling nobody.
    void waitHere();
    // Writes each folder's pending generation on this thread, telling
    // nobody, no report: for an engine going away.
    static void writeHere(std::vector<BatchDestination>& destinations);

    // Per folder of the last batch, the main one first, from committed() on.
    QVector<ReportPaths> reports() const { return reportPaths; }

signals:
    // A folder whose generation could not be written (file relative to the
    // folder, errno): its copies are stored but not recorded.
    void manifestNotWritten(QString folder, QString file, int error);
    // Every generation handed over is written or said not written.
    void committed();

private:
    struct Job;

    void onEnded(JobThread* thread, const std::shared_ptr<Job>& job);
    // The generation's comment: the job and the vehicle.
    QString creatorComment() const;

    BatchReport::Context reportContext;
    BatchReport::Writer reportWriter;
    // The worker while it writes.
    JobThread* committer = nullptr;
    QVector<ReportPaths> reportPaths;
};
