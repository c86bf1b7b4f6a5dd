#include "platform/ui/icons.h"

#include <QFile>
#include <QHash>

// The resources live in a static library: nothing would pull them in unless
// asked for by name, and the macro must be used outside any namespace.
static void initImageResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace qb::icons {

QIcon image(const QString& key)
{
    static QHash<QString, QIcon> cache;
    static const bool ready = (initImageResources(), true);
    (void)ready;

    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QString path = QStringLiteral(":/icons/") + key + QStringLiteral(".svg");
    // Keys come from the program itself; an unknown one must not turn into a path lookup on disk.
    QIcon icon = key.contains(u'/') || !QFile::exists(path) ? QIcon() : QIcon(path);
    cache.insert(key, icon);
    return icon;
}

} // namespace qb::icons
