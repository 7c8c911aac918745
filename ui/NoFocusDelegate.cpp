#include "NoFocusDelegate.h"

NoFocusDelegate::NoFocusDelegate() = default;

NoFocusDelegate::~NoFocusDelegate() = default;

void NoFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem itemOption(option);
    // Only the focus bit goes; selection and every other state bit stay.
    if (itemOption.state & QStyle::State_HasFocus) {
        itemOption.state = itemOption.state ^ QStyle::State_HasFocus;
    }
    QStyledItemDelegate::paint(painter, itemOption, index);
}
