#pragma once

#include <QStyledItemDelegate>

// Item delegate of the file table: draws every cell as the base delegate does,
// but without the focus frame, so the clicked cell looks like the rest of its
// (selected) row.
class NoFocusDelegate : public QStyledItemDelegate
{
public:
    NoFocusDelegate();
    ~NoFocusDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
