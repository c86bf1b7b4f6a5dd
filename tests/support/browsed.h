#pragma once

// A link table as a manual crawl leaves it, with the tree that shows it (a
// fresh crawl stands at link 0, node 1 clicked):
//   node 1  link 0  http://h.test/top/        scanned, children 1..6, open
//   node 2  link 2  http://h.test/top/p1.html not scanned
//   node 3  link 4  http://h.test/top/p2/     scanned, children 7..8
// Files: 1 a.jpg "A", 3 b.tiff, 5 q.cgi?f=x.jpg, 6 c.gif, 7 p2/d.jpg "D", 8 p2/e.jpg (no label).

#include "base/vocab.h"
#include "fakes.h"

namespace qb::test {

inline const QString kTop = QStringLiteral("http://h.test/top/");

inline void browse(Shared& s, TreeView& tree, FileList& list, Commands& commands)
{
    const QString t = kTop;
    const std::vector<std::pair<QString, QString>> links {
        { t, QStringLiteral("Top") },
        { t + "a.jpg", QStringLiteral("A") },
        { t + "p1.html", QStringLiteral("P1") },
        { t + "b.tiff", QString() },
        { t + "p2/", QStringLiteral("P2") },
        { t + "q.cgi?f=x.jpg", QStringLiteral("Q") },
        { t + "c.gif", QStringLiteral("C") },
        { t + "p2/d.jpg", QStringLiteral("D") },
        { t + "p2/e.jpg", QString() },
    };
    s.table.links.clear();
    for (const auto& [url, title] : links)
        s.table.links.push_back({ url, title, 0, 0, 0 });
    s.table.count = static_cast<int>(links.size());
    growLinkTable(s.table);
    s.table.links[0].firstChild = 1;
    s.table.links[0].lastChild = 6;
    s.table.links[4].firstChild = 7;
    s.table.links[4].lastChild = 8;

    tree.clear();
    tree.addNode(0, QStringLiteral("Top"), NodeIcon::OpenScanned);
    tree.addNode(1, QStringLiteral("P1"), NodeIcon::Found);
    tree.addNode(1, QStringLiteral("P2"), NodeIcon::Scanned);
    s.table.nodeLink = { 0, 2, 4 };
    s.openNode = 1;
    s.set(flag::resultsReady);

    clearRows(s.rows, list);
    addRow(s.rows, list, QStringLiteral("A"), t + "a.jpg");
    commands.setEnabled(Command::FileBegin, true);
}

inline void browse(World& w)
{
    browse(w.s, w.tree, w.list, w.commands);
}

// The list as "text|URL" lines.
inline QStringList listRows(const FakeList& list)
{
    QStringList out;
    for (const FakeList::Row& r : list.rows)
        out << r.text + u'|' + r.url;
    return out;
}

} // namespace qb::test
