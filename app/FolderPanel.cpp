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
    openBackup = menu->addAction(QString());
    connect(openDownload, &QAction::triggered, this, [this] { open(download); });
    connect(openBackup, &QAction::triggered, this, [this] { open(backup); });
    connect(button, &QPushButton::clicked, this, [this] { open(download); });
}

void FolderPanel::setFolders(const QString& downloadPath, const QString& backupPath)
{
    download = downloadPath;
    backup = backupPath;
    backupState = CopyFolders::Backup::None;
    // With two folders the button asks which; with one it opens it.
    button->setMenu(backup.isEmpty() ? nullptr : menu);
    button->setEnabled(!download.isEmpty());
    retranslate();
}

void FolderPanel::showFound(const CopyFolders& found)
{
    const auto same = [](const QString& a, const QString& b) {
        return QDir::cleanPath(a) == QDir::cleanPath(b);
    };
    if (!same(found.downloadFolder(), download) || !same(found.backupFolder(), backup)) {
        return;
    }
    backupState = found.backup();
    retranslate();
}

void FolderPanel::retranslate()
{
    button->setText(WindowWords::tr("Open folder"));
    openDownload->setText(WindowWords::tr("Download folder: %1").arg(download));
    openBackup->setText(WindowWords::tr("Backup folder: %1").arg(backup));
    if (download.isEmpty()) {
        label->setText(WindowWords::tr("No download folder: choose one in Settings."));
        label->setToolTip(QString());
        return;
    }
    const QString one = shortened(download);
    const QString two = shortened(backup);
    const QString full = backup.isEmpty() ? WindowWords::tr("Folder: %1").arg(one)
                                          : WindowWords::tr("Folders: %1, backup %2").arg(one, two);
    const QFontMetrics metrics = label->fontMetrics();
    QString shown = full;
    if (metrics.horizontalAdvance(full) > MaxLabelPx) {
        // The paths give way, in the middle, so that both ends show.
        const int words = metrics.horizontalAdvance(full) - metrics.horizontalAdvance(one + two);
        const int room = qMax(0, MaxLabelPx - words) / (backup.isEmpty() ? 1 : 2);
        const QString a = metrics.elidedText(one, Qt::ElideMiddle, room);
        const QString b = metrics.elidedText(two, Qt::ElideMiddle, room);
        shown = backup.isEmpty() ? WindowWords::tr("Folder: %1").arg(a)
                                 : WindowWords::tr("Folders: %1, backup %2").arg(a, b);
    }
    label->setText(shown);
    QString tip =
        backup.isEmpty() ? openDownload->text() : openDownload->text() + '\n' + openBackup->text();
    // A backup that gets no copy shows in red, the reason in the tooltip.
    const bool alert = FolderWords::alert(backupState);
    label->setStyleSheet(alert ? QLatin1String(AlertStyle) : QString());
    if (alert) {
        tip += '\n' + FolderWords::note(backupState, backup);
    }
    label->setToolTip(tip);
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
    if (!folder.isEmpty() && folder == backup && folder != download && !QFileInfo(folder).isDir()) {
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
