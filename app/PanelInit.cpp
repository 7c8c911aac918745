#include "MainWindow.h"

#include "NoFocusDelegate.h"
#include "ui_MainWindow.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStringList>

namespace {
constexpr int ColumnCount = 4;
constexpr int ColumnWidth = 150;
constexpr int RowHeight = 25;
constexpr int HeaderHeight = 30;
} // namespace

void MainWindow::LineEditsInit()
{
    LineEditInit(ui->lineEditLinkKELPY);
    LineEditInit(ui->lineEditHardType);
    LineEditInit(ui->lineEditHardVer);
    LineEditInit(ui->lineEditSoftVer);
    LineEditInit(ui->lineEditProtocolVer);
    LineEditInit(ui->lineEditBootVer);
    LineEditInit(ui->lineEditDownloadLabel);
    LineEditInit(ui->lineEditDownloadProgress);
}

// A display field: no frame, the window's background, black text. Disabled so
// that it takes no focus, input or selection; the disabled colour group is
// black too, so the text does not turn grey.
void MainWindow::LineEditInit(QLineEdit* Information)
{
    QPalette palette = Information->palette();
    palette.setBrush(QPalette::All, QPalette::Text, QBrush(QColor(0, 0, 0, 255)));
    Information->setPalette(palette);
    Information->setStyleSheet("border:1px;background:transparent");
    Information->setEnabled(false);
}

void MainWindow::TableWidgetItemInit()
{
    QTableWidget* table = ui->tableWidgetFileInfo;
    QHeaderView* header = table->horizontalHeader();

    table->setColumnCount(ColumnCount);
    // A long name keeps its start and its end (the date and the extension).
    table->setTextElideMode(Qt::ElideMiddle);
    header->setDefaultSectionSize(ColumnWidth);
    QStringList labels;
    labels << tr("Name") << tr("Date") << tr("Size") << tr("Duration");
    table->setHorizontalHeaderLabels(labels);

    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
    // Every column stretches alike; a stretched last section would keep at
    // least the default width while the others shrink below it.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Stretch);

    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    table->setFrameShape(QFrame::NoFrame);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);

    // The delegate belongs to the window, which outlives the table.
    NoFocusDelegate* delegate = new NoFocusDelegate;
    delegate->setParent(this);
    table->setItemDelegate(delegate);

    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    header->setFixedHeight(HeaderHeight);
    table->setStyleSheet("selection-background-color:rgb(89,153,247);");
    header->setStyleSheet("QHeaderView::section{background:rgb(231,228,229);}");
    header->setHighlightSections(false);

    // Select All follows the selection and the rows.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::syncSelectAll);
    connect(table->model(), &QAbstractItemModel::rowsInserted, this, &MainWindow::syncSelectAll);
    connect(table->model(), &QAbstractItemModel::rowsRemoved, this, &MainWindow::syncSelectAll);
}
