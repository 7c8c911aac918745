#include "FolderPanel.h"

#include "FolderWords.h"
#include "StatusReporter.h"
#include "WindowWords.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>

namespace {
const char AlertStyle[] = "color:red";
// A folder under the home folder is shown "~/...", as the settings take it:
// the part that tells one folder from another stays in sight.
QString shortened(const QString& folder)
{
    const QString home = QDir::homePath();
    if (folder == home) {
        return QStringLiteral("~");
    }
    if (folder.startsWith(home + QLatin1Char('/'))) {
        return QLatin1Char('~') + folder.mid(home.size());
    }
    return folder;
}
} // namespace

FolderPanel::FolderPanel(QStatusBar* statusBar, StatusReporter* reporter, QObject* parent)
    : QObject(parent), bar(statusBar), status(reporter)
{
    label = new QLabel(bar);
    label->setObjectName(QStringLiteral("labelDownloadFolder"));
    label->setMaximumWidth(MaxLabelPx);
    button = new QPushButton(bar);
    button->setObjectName(QStringLiteral("pushButtonOpenFolder"));
    // Only a click opens a folder: the keyboard's tab order stays the form's.
    button->setFocusPolicy(Qt::NoFocus);
    bar->addPermanentWidget(label);
    bar->addPermanentWidget(button);
    menu = new QMenu(button);
    openDownload = menu->addAction(QString());
    connect(openDownload, &QAction::triggered, this, [this] { open(download); });
    connect(button, &QPushButton::clicked, this, [this] { open(download); });
}

void FolderPanel::setFolders(const QString& downloadPath, const QStringList& backupPaths)
{
    download = downloadPath;
    backups = backupPaths;
    found = CopyFolders();
    qDeleteAll(openBackups);
    openBackups.clear();
    for (int i = 0; i < backups.size(); ++i) {
        QAction* action = menu->addAction(QString());
        connect(action, &QAction::triggered, this, [this, i] { open(backups.value(i)); });
        openBackups << action;
    }
    // With several folders the button asks which; with one it opens it.
    button->setMenu(backups.isEmpty() ? nullptr : menu);
    button->setEnabled(!download.isEmpty());
    retranslate();
}

void FolderPanel::showFound(const CopyFolders& look)
{
    const auto cleaned = [](const QStringList& folders) {
        QStringList clean;
        for (const QString& folder : folders) {
            clean << QDir::cleanPath(folder);
        }
        return clean;
    };
    if (QDir::cleanPath(look.downloadFolder()) != QDir::cleanPath(download) ||
        cleaned(look.backupFolders()) != cleaned(backups)) {
        return;
    }
    found = look;
    retranslate();
}

void FolderPanel::retranslate()
{
    button->setText(WindowWords::tr("Open folder"));
    openDownload->setText(WindowWords::tr("Download folder: %1").arg(download));
    for (int i = 0; i < openBackups.size(); ++i) {
        openBackups.at(i)->setText(WindowWords::tr("Backup folder: %1").arg(backups.at(i)));
    }
    if (download.isEmpty()) {
        label->setText(WindowWords::tr("No download folder: choose one in Settings."));
        label->setToolTip(QString());
        return;
    }
    const QString one = shortened(download);
    QStringList others;
    for (const QString& backup : backups) {
        others << shortened(backup);
    }
    const auto text = [this](const QString& first, const QStringList& rest) {
        if (rest.isEmpty()) {
            return WindowWords::tr("Folder: %1").arg(first);
        }
        if (rest.size() == 1) {
            return WindowWords::tr("Folders: %1, backup %2").arg(first, rest.first());
        }
        return WindowWords::tr("Folders: %1, backups %2")
            .arg(first, rest.join(QStringLiteral(", ")));
    };
    const QString full = text(one, others);
    const QFontMetrics metrics = label->fontMetrics();
    QString shown = full;
    if (metrics.horizontalAdvance(full) > MaxLabelPx) {
        // The paths give way, in the middle, so that both ends show.
        const int words = metrics.horizontalAdvance(full) -
                          metrics.horizontalAdvance(one + others.join(QString()));
        const int room = qMax(0, MaxLabelPx - words) / int(1 + others.size());
        QStringList elided;
        for (const QString& other : others) {
            elided << metrics.elidedText(other, Qt::ElideMiddle, room);
        }
        shown = text(metrics.elidedText(one, Qt::ElideMiddle, room), elided);
    }
    label->setText(shown);
    QStringList tip{openDownload->text()};
    for (const QAction* action : openBackups) {
        tip << action->text();
    }
    // A backup that gets no copy shows in red, the reason in the tooltip.
    const bool alert = FolderWords::alert(found);
    label->setStyleSheet(alert ? QLatin1String(AlertStyle) : QString());
    tip << FolderWords::notes(found, true);
    label->setToolTip(tip.join(QLatin1Char('\n')));
}

void FolderPanel::setVisible(bool visible)
{
    label->setVisible(visible);
    button->setVisible(visible);
}

void FolderPanel::open(const QString& folder)
{
    // A backup folder is never made: that of a drive not plugged in would
    // be made on the computer's own disk.
    if (!folder.isEmpty() && backups.contains(folder) && folder != download &&
        !QFileInfo(folder).isDir()) {
        failed([folder] { return FolderWords::note(CopyFolders::Backup::Absent, folder); });
        return;
    }
    // The first download makes the folder anyway; the pilot may look first.
    if (!folder.isEmpty() && QDir().mkpath(folder) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        return;
    }
    failed([folder] { return WindowWords::tr("The folder %1 cannot be opened.").arg(folder); });
}

void FolderPanel::failed(const std::function<QString()>& text)
{
    // A batch's summary stays: the failure is said in a box of its own.
    if (status->summaryUp()) {
        QMessageBox(QMessageBox::Warning, WindowWords::tr("Open folder"), text(), QMessageBox::Ok,
                    bar->window())
            .exec();
        return;
    }
    status->show(text, true);
}
