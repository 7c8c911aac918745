#pragma once

#include "CopyFolders.h"

class QTableWidget;
class QTableWidgetItem;

// The table's mark of how safe each recording is, on its Name cell: an icon
// (safe, downloaded but not verified in every folder, none when not
// downloaded) and the tooltip, which holds the whole name, the state and the
// reason of a failed download.
class SafeMarks
{
public:
    // folders: where the copies go, as set.
    SafeMarks(QTableWidget* table, const CopyFolders& folders);

    // The folders of the next refresh.
    void setFolders(const CopyFolders& copyFolders) { folders = copyFolders; }
    // Looks at the folders anew, reads their manifests once and marks every
    // row.
    void refresh();
    // The tooltips again, in the language now in force.
    void retranslate();

    // The Name cell's tooltip from what the cell holds.
    static QString tipOf(const QTableWidgetItem* name);

private:
    QTableWidget* table;
    CopyFolders folders;
};
