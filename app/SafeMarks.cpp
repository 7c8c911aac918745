#include "SafeMarks.h"

#include "BatchWords.h"
#include "CardQuestion.h"
#include "CardTable.h"
#include "MainWindow.h"
#include "ManifestSafety.h"

#include <QIcon>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>

using CardTable::DateColumn;
using CardTable::NameColumn;
using CardTable::SizeColumn;

SafeMarks::SafeMarks(QTableWidget* fileTable, const QStringList& copyFolders)
    : table(fileTable), folders(copyFolders)
{
}

void SafeMarks::refresh()
{
    const ManifestSafety safety(folders);
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* name = table->item(row, NameColumn);
        if (name == nullptr) {
            continue;
        }
        const QTableWidgetItem* size = table->item(row, SizeColumn);
        const QVariant bytes = size != nullptr ? size->data(CardTable::SizeRole) : QVariant();
        const QTableWidgetItem* date = table->item(row, DateColumn);
        const ManifestSafety::State state = safety.stateOf(
            name->text(), bytes.isValid() ? bytes.toLongLong() : -1,
            date != nullptr ? date->data(CardTable::RecordedRole).toDateTime() : QDateTime());
        QIcon icon;
        if (state == ManifestSafety::State::Safe) {
            icon = table->style()->standardIcon(QStyle::SP_DialogApplyButton, nullptr, table);
        } else if (state == ManifestSafety::State::Downloaded) {
            icon = table->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, table);
        }
        name->setIcon(icon);
        name->setData(CardTable::SafeStateRole, int(state));
        name->setData(CardTable::SafeFoldersRole, safety.folderCount());
        name->setToolTip(tipOf(name));
    }
}

void SafeMarks::retranslate()
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* name = table->item(row, NameColumn);
        if (name != nullptr) {
            name->setToolTip(tipOf(name));
        }
    }
}

QString SafeMarks::tipOf(const QTableWidgetItem* name)
{
    QStringList lines{name->text()};
    const QVariant state = name->data(CardTable::SafeStateRole);
    if (state.isValid()) {
        switch (ManifestSafety::State(state.toInt())) {
        case ManifestSafety::State::Safe:
            lines << MainWindow::tr("Safe: %1")
                         .arg(CardQuestion::verified(
                             name->data(CardTable::SafeFoldersRole).toInt()));
            break;
        case ManifestSafety::State::Downloaded:
            lines << MainWindow::tr("Downloaded, not verified in every folder");
            break;
        case ManifestSafety::State::NotDownloaded:
            lines << MainWindow::tr("Not downloaded");
            break;
        }
    }
    const QVariant reason = name->data(CardTable::FailReasonRole);
    if (reason.isValid()) {
        lines << MainWindow::tr("Download failed: %1")
                     .arg(BatchWords::reason(
                         reason.toInt(), name->data(CardTable::FailDetailRole).toLongLong(),
                         name->data(CardTable::FailOtherDetailRole).toLongLong()));
    }
    return lines.join(QLatin1Char('\n'));
}
