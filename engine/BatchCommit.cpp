#include "BatchCommit.h"

#include "JobThread.h"

#include <QDateTime>
#include <QStringList>
#include <QThread>

#include <utility>

// The generations of a batch's end, written on a worker: each folder's
// manifest with its entries, and what could not be written. The histories
// and the records read at the start go with it and are let go there too:
// freeing a history near the size bound takes a while of its own.
struct BatchCommit::Job
{
    struct Failure
    {
        QString folder;
        QString file;
        int error = 0;
    };
    // Every folder of the batch, in its order; those with a generation to
    // write, and their manifests.
    QStringList all;
    QStringList folders;
    QVector<ManifestFolder> manifests;
    QVector<ManifestFolder> read;
    QVector<RecordedCopies> known;
    QDateTime now;
    QVector<Failure> failures;
    BatchReport report;
    BatchReport::Writer writer;
    // Per manifest: the report files written beside its generation.
    QVector<QStringList> attached;

    void run()
    {
        BatchReport::Files words;
        if (writer) {
            words = writer(report);
        }
        const ManifestFolder::Attach attach = [&words](const QString& base) {
            return QVector<ManifestFolder::Attachment>{
                {base + QLatin1String(HtmlReportSuffix), words.html},
                {base + QLatin1String(CsvReportSuffix), words.csv}};
        };
        for (int i = 0; i < manifests.size(); ++i) {
            if (!manifests[i].commit(now, writer ? attach : ManifestFolder::Attach())) {
                failures.push_back(
                    {folders.at(i), manifests.at(i).writeFile(), manifests.at(i).writeError()});
            }
            attached << manifests.at(i).attached();
        }
        manifests.clear();
        read.clear();
        known.clear();
    }
};

BatchCommit::BatchCommit(QObject* parent) : QObject(parent) {}

BatchCommit::~BatchCommit()
{
    waitHere();
}

void BatchCommit::nameDive(const QString& dive, const QString& job)
{
    reportContext.diveFolder = dive;
    if (reportContext.job.isEmpty()) {
        reportContext.job = job;
    }
}

bool BatchCommit::start(std::vector<BatchDestination>& destinations, const BatchReport& report)
{
    auto job = std::make_shared<Job>();
    job->all = BatchDestination::foldersOf(destinations);
    job->now = report.ended;
    job->report = report;
    job->writer = reportWriter;
    const QString comment = creatorComment();
    for (BatchDestination& destination : destinations) {
        const ManifestFolder& manifest = destination.manifest;
        if (!destination.folder.isEmpty() && manifest.usable() && manifest.pending() > 0) {
            job->folders << destination.folder;
            job->manifests << manifest;
            job->manifests.last().setCreatorNotes(reportContext.author, comment);
        }
        job->read << std::exchange(destination.manifest, ManifestFolder());
        job->known << std::exchange(destination.known, RecordedCopies());
    }
    if (job->manifests.isEmpty() && job->read.isEmpty()) {
        return false;
    }
    // The generations' writes and flushes wait on the disk: on a worker.
    auto* thread = new JobThread([job](const JobThread::Stopped&) { job->run(); });
    committer = thread;
    connect(thread, &JobThread::jobEnded, this, [this, thread, job] { onEnded(thread, job); });
    thread->start(QThread::InheritPriority);
    return true;
}

void BatchCommit::waitHere()
{
    if (committer != nullptr) {
        disconnect(committer, nullptr, this, nullptr);
        delete committer;
        committer = nullptr;
    }
}

void BatchCommit::writeHere(std::vector<BatchDestination>& destinations)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (BatchDestination& destination : destinations) {
        ManifestFolder& manifest = destination.manifest;
        if (!destination.folder.isEmpty() && manifest.usable() && manifest.pending() > 0) {
            manifest.commit(now);
        }
        manifest = ManifestFolder();
    }
}

QString BatchCommit::creatorComment() const
{
    // Data for any reader of the manifest, in no one language.
    const QString vehicle =
        reportContext.vehicle.isEmpty() ? QStringLiteral("not linked") : reportContext.vehicle;
    QString comment = QStringLiteral("vehicle: %1").arg(vehicle);
    if (!reportContext.job.isEmpty()) {
        comment.prepend(QStringLiteral("job: %1; ").arg(reportContext.job));
    }
    return comment;
}

void BatchCommit::onEnded(JobThread* thread, const std::shared_ptr<Job>& job)
{
    if (thread != committer || !thread->jobHasEnded()) {
        return;
    }
    committer = nullptr;
    thread->deleteLater();
    reportPaths = QVector<ReportPaths>(job->all.size());
    for (int i = 0; i < job->folders.size(); ++i) {
        const int at = job->all.indexOf(job->folders.at(i));
        ReportPaths paths;
        for (const QString& name : job->attached.value(i)) {
            const QString path = job->folders.at(i) + name;
            if (name.endsWith(QLatin1String(HtmlReportSuffix))) {
                paths.html = path;
            } else if (name.endsWith(QLatin1String(CsvReportSuffix))) {
                paths.csv = path;
            }
        }
        if (at >= 0) {
            reportPaths[at] = paths;
        }
    }
    for (const Job::Failure& failure : job->failures) {
        emit manifestNotWritten(failure.folder, failure.file, failure.error);
    }
    emit committed();
}
