#pragma once

#include <QTreeWidget>

namespace qb {

// The file list's widget. Moving to a row (a click on its URL cell too)
// scrolls to the row's first column, so "名前" with the row's icon stays in view.
class ListWidget : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        QTreeWidget::scrollTo(index.isValid() ? index.siblingAtColumn(0) : index, hint);
    }
};

} // namespace qb
