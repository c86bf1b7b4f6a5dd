#pragma once

#include "platform/filelist.h"

#include "platform/ui/itemevents.h"

#include <QObject>
#include <QPointer>

class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

// The file list on a QTreeWidget in report style: column 0 "名前", column 1
// "URL". Rows are numbered from 1 in display order. While sorted, the rows
// stay in order as new ones arrive; sorting compares the column texts without
// regard to letter case and keeps the order of equal texts. Header clicks are
// only reported: the list sorts when told to.
class QtFileList : public QObject, public FileList {
    Q_OBJECT
public:
    explicit QtFileList(QTreeWidget* widget, QObject* parent = nullptr);

    void clear() override;
    int addRow(const QString& text, const QString& iconKey, const QString& url) override;
    int rowCount() const override;
    QString rowText(int row) const override;
    QString rowUrl(int row) const override;
    QString rowIcon(int row) const override;
    void setRowIcon(int row, const QString& iconKey) override;
    void setCheckBoxes(bool shown) override;
    void sortBy(int column, bool ascending) override;
    void setSorted(bool on) override;

    bool isSorted() const { return sorted_; }
    int sortColumn() const { return column_; }
    bool sortAscending() const { return ascending_; }
    bool checkBoxesShown() const { return events_->checks; }
    bool isChecked(int row) const;
    QTreeWidgetItem* item(int row) const;

private:
    bool before(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
    void sortNow();
    int rowOf(const QTreeWidgetItem* item) const; // 0 when it is none

    QPointer<QTreeWidget> w_;
    ItemEvents* events_ = nullptr; // a child of this view
    bool sorted_ = false;
    int column_ = 0;
    bool ascending_ = true;
};

} // namespace qb
