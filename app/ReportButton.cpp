/*
 * Holds the path of a report and hands it to the desktop on a click.
 */
#include "ReportButton.h"

#include "WindowWords.h"

#include <QDesktopServices>
#include <QUrl>

ReportButton::ReportButton(QWidget* parent) : QPushButton(WindowWords::tr("Open report"), parent)
{
    setObjectName(QStringLiteral("pushButtonOpenReport"));
    hide();
    connect(this, &QPushButton::clicked, this, &ReportButton::open);
}

void ReportButton::setReport(const QString& report)
{
    path = report;
    setToolTip(path);
}

void ReportButton::showWithSummary(bool summaryUp)
{
    // A new path does not change visibility by itself, so setReport comes before this call for the
    // path to count.
    setVisible(summaryUp && !path.isEmpty());
}

void ReportButton::open()
{
    if (!path.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
}

void ReportButton::retranslate()
{
    setText(WindowWords::tr("Open report"));
}
