#pragma once

#include <QPushButton>
#include <QString>

// "Open report" beside a batch's summary: opens the main folder's report of
// the last batch with the desktop's viewer, and names it in its tooltip. It
// shows only with a summary whose batch has a report.
class ReportButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ReportButton(QWidget* parent);

    // The report of the last batch; empty when it has none.
    void setReport(const QString& path);
    QString report() const { return path; }
    // Shown while a summary is up, when there is a report to open.
    void showWithSummary(bool summaryUp);
    void open();
    void retranslate();

private:
    QString path;
};
