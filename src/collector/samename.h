#pragma once

#include <QString>

// A file of the URL's name may be on disk already: stored by an earlier run,
// or another file of a site whose folders map to the same name. Only the size
// the server announces tells whether it is this file.
namespace qb::collector {

// The name is taken by a file of some bytes; a file of none is a leftover
// that the body may replace.
bool nameTaken(const QString& target);

struct NameCall {
    bool onDisk = false; // the file is there already, at path
    QString path; // where it is, or where the body goes; empty: no name is free
};
// Where a body of `announced` bytes (-1 = not known) goes whose name is
// taken: the file on disk of that size, the name's own or a numbered one
// beside it; with no size known, the name's own file; else the first free
// numbered name ("a (2).jpg").
NameCall nameFor(const QString& target, qint64 announced);
// "…/a (n).jpg" for "…/a.jpg"; n = 1 is the name itself.
QString numberedName(const QString& target, int n);

} // namespace qb::collector
