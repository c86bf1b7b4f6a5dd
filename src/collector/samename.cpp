#include "collector/samename.h"

#include <QFileInfo>

namespace qb::collector {

namespace {

// More files of one name than this in one folder is no site's doing.
constexpr int kMaxNumbered = 999;

// An empty file may be written over; a folder or a file of some bytes may not.
bool isFree(const QFileInfo& f)
{
    return !f.exists() || (f.isFile() && f.size() == 0);
}

} // namespace

bool nameTaken(const QString& target)
{
    const QFileInfo f(target);
    return f.isFile() && f.size() > 0;
}

QString numberedName(const QString& target, int n)
{
    if (n <= 1)
        return target;
    const qsizetype cut = target.lastIndexOf(u'/') + 1;
    // A leading dot starts a name, not its extension.
    qsizetype dot = target.lastIndexOf(u'.');
    if (dot <= cut)
        dot = target.size();
    return target.left(dot) + QStringLiteral(" (") + QString::number(n) + u')' + target.mid(dot);
}

NameCall nameFor(const QString& target, qint64 announced)
{
    if (announced < 0)
        return { true, target };
    QString free;
    for (int n = 1; n <= kMaxNumbered; ++n) {
        const QString name = numberedName(target, n);
        const QFileInfo f(name);
        if (f.isFile() && f.size() > 0 && f.size() == announced)
            return { true, name };
        if (isFree(f)) {
            free = name;
            break; // the first free name ends the search
        }
    }
    return { false, free };
}

} // namespace qb::collector
