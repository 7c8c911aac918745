/*
 * Asks for a job code in a modal box and turns the answer into settings. jobFor() drives it: a
 * remembered code is returned at once; otherwise the dialog runs, keptIn() changes a copy of the
 * settings, and that copy is put in force before its write is queued. The OK button, the kept list
 * and the caller all go by the trimmed text of job().
 */
#include "JobDialog.h"

#include "WindowWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

JobDialog::JobDialog(const Settings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("jobDialog"));
    auto* layout = new QVBoxLayout(this);
    question = new QLabel(this);
    layout->addWidget(question);
    jobs = new QComboBox(this);
    jobs->setObjectName(QStringLiteral("comboBoxJob"));
    jobs->setEditable(true);
    // A code typed is taken as it is, not added to the list until used.
    jobs->setInsertPolicy(QComboBox::NoInsert);
    // The first code becomes the current text, so OK alone takes the last one used.
    jobs->addItems(settings.jobs);
    question->setBuddy(jobs);
    layout->addWidget(jobs);
    rememberBox = new QCheckBox(this);
    rememberBox->setObjectName(QStringLiteral("checkBoxRememberJob"));
    layout->addWidget(rememberBox);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No folder is named by an empty code.
    auto update = [this] { buttons->button(QDialogButtonBox::Ok)->setEnabled(!job().isEmpty()); };
    connect(jobs, &QComboBox::editTextChanged, this, update);
    // Run once by hand, as the codes were added before the connection: with none kept, OK starts
    // disabled.
    update();
    retranslate();
}

void JobDialog::retranslate()
{
    setWindowTitle(WindowWords::tr("Job code"));
    question->setText(WindowWords::tr("The job code of this dive's folder:"));
    rememberBox->setText(WindowWords::tr("Remember this choice"));
}

QString JobDialog::job() const
{
    return jobs->currentText().trimmed();
}

bool JobDialog::remember() const
{
    return rememberBox->isChecked();
}

Settings JobDialog::keptIn(const Settings& settings) const
{
    Settings kept = settings;
    const QString chosen = job();
    // Removed before it goes first, so a code used again moves up instead of standing twice; a new
    // one on a full list makes 21, and the last drops off.
    kept.jobs.removeAll(chosen);
    kept.jobs.prepend(chosen);
    while (kept.jobs.size() > MaxJobs) {
        kept.jobs.removeLast();
    }
    // Unticked, the job stays as it was: empty when jobFor() asks, so the next batch asks again.
    if (remember()) {
        kept.job = chosen;
    }
    return kept;
}

std::optional<QString> JobDialog::jobFor(QWidget* parent)
{
    const Settings current = Settings::current();
    if (!current.job.isEmpty()) {
        return current.job;
    }
    JobDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.job().isEmpty()) {
        return std::nullopt;
    }
    const Settings kept = dialog.keptIn(current);
    Settings::apply(kept);
    // Written off the window's thread: a busy disk holds no batch.
    Settings::writeLater({{QLatin1String(Settings::JobsKey), Settings::listText(kept.jobs)},
                          {QLatin1String(Settings::JobKey), kept.job}});
    return dialog.job();
}
