/*
 * Keeps named strings in one group of a QSettings store, either the platform's native one or a
 * given INI file.
 */
#include "platform/qtuserstore.h"

#include <QStringList>

namespace qb {

namespace {
const QString kGroup = QStringLiteral("Settings/");
}

QtUserStore::QtUserStore()
    : settings_(QStringLiteral("Quillbarrow"), QStringLiteral("Quillbarrow"))
{
}

QtUserStore::QtUserStore(const QString& iniPath)
    : settings_(iniPath, QSettings::IniFormat)
{
}

QString QtUserStore::value(const QString& name, const QString& fallback) const
{
    const QVariant v = settings_.value(kGroup + name);
    // Only a missing entry gives the fallback; a stored empty string is valid and is returned.
    if (!v.isValid())
        return fallback;
    // A hand-edited INI value with commas reads back as a list.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.canConvert<QString>() ? v.toString() : fallback;
}

void QtUserStore::setValue(const QString& name, const QString& value)
{
    settings_.setValue(kGroup + name, value);
    // Written out at once, not at some later turn of the event loop.
    settings_.sync();
}

} // namespace qb
