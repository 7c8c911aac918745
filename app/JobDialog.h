#pragma once

#include "Settings.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

// The job code a batch's dive folder is named by ({job}), asked before the
// batch: the codes used before offered (and any other typed), and "Remember
// this choice", which uses the code from then on without asking. What is
// chosen is kept in the settings (download/jobs, download/job).
class JobDialog : public QDialog
{
    Q_OBJECT

public:
    // The codes kept, at most: the last used first.
    static constexpr int MaxJobs = 20;

    JobDialog(const Settings& settings, QWidget* parent);

    // The code typed or chosen, trimmed.
    QString job() const;
    bool remember() const;
    // These settings with the code chosen kept: first of the codes, and the
    // one used without asking when remembered.
    Settings keptIn(const Settings& settings) const;

    // The job code of the next batch: the one remembered, without asking;
    // else asked (and kept in the settings in force and in the file). None
    // when the question was cancelled.
    static std::optional<QString> jobFor(QWidget* parent);

private:
    void retranslate();

    QLabel* question = nullptr;
    QComboBox* jobs = nullptr;
    QCheckBox* rememberBox = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
