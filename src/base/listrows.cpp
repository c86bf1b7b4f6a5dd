/*
 * Changes the rows, their URL index and the view together; a row's position is its id minus
 * firstId, which holds only while rows are appended and removed all at once.
 */
#include "base/listrows.h"

namespace qb {

const ListRow* ListRows::find(RowId id) const
{
    // With firstId 5 and three rows, ids 5 to 7 are found; 4 and 8 give null.
    const long long i = static_cast<long long>(id) - firstId;
    return i >= 0 && i < count() ? &rows[static_cast<std::size_t>(i)] : nullptr;
}

ListRow* ListRows::find(RowId id)
{
    return const_cast<ListRow*>(std::as_const(*this).find(id));
}

void clearRows(ListRows& rows, FileList& view)
{
    // Must precede the clearing, which would make count() 0 and let old ids return.
    rows.firstId += rows.count();
    rows.rows.clear();
    rows.byUrl.clear();
    view.clear();
}

RowId addRow(ListRows& rows, FileList& view, const QString& label, const QString& url, RowIcon icon)
{
    const RowId id = rows.nextId();
    rows.rows.push_back({ id, label, url, false, icon });
    rows.byUrl.insert(url, id);
    view.addRow(id, label, icon, url);
    return id;
}

void setFileIcon(ListRows& rows, FileList& view, const QString& url, RowIcon icon)
{
    for (auto it = rows.byUrl.constFind(url); it != rows.byUrl.cend() && it.key() == url; ++it) {
        ListRow* row = rows.find(it.value());
        if (!row || row->icon == icon)
            continue;
        row->icon = icon;
        view.setRowIcon(row->id, icon);
    }
}

void untickRows(ListRows& rows)
{
    for (ListRow& r : rows.rows)
        r.ticked = false;
}

} // namespace qb
