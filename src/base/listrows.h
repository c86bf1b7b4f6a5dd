#pragma once

#include "platform/filelist.h"

#include <QHash>
#include <QString>

#include <vector>

// The file list's rows as data. The list port only shows them: what is
// listed, ticked and stored is read here, never from the widget, so a sorted
// list cannot change it. Rows stay in the order they were added; a row's id
// is never used again, so an id from before the list was emptied names no row.
namespace qb {

struct ListRow {
    RowId id = RowId::None;
    QString label; // "名前"
    QString url;
    bool ticked = false; // the list's check box: a store takes this row's file
    RowIcon icon = RowIcon::Waiting;
};

struct ListRows {
    std::vector<ListRow> rows;
    int firstId = 1; // the id of rows[0]; the next row gets firstId + rows.size()
    QMultiHash<QString, RowId> byUrl; // the rows of each URL

    int count() const { return static_cast<int>(rows.size()); }
    bool isEmpty() const { return rows.empty(); }
    RowId nextId() const { return RowId(firstId + count()); }
    const ListRow* find(RowId id) const;
    ListRow* find(RowId id);
};

// Empties the rows and the view.
void clearRows(ListRows& rows, FileList& view);
// A new row at the end of the data and in the view, by default waiting to be stored.
RowId addRow(ListRows& rows, FileList& view, const QString& label, const QString& url,
    RowIcon icon = RowIcon::Waiting);
// Every row of the URL shows the icon; rows that show it already are left alone.
void setFileIcon(ListRows& rows, FileList& view, const QString& url, RowIcon icon);
// Takes every tick away (the view's boxes come anew with its rows).
void untickRows(ListRows& rows);

} // namespace qb
