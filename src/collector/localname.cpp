#include "collector/localname.h"

#include "base/urlkind.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace qb::collector {

namespace {

// The level with its %XX escapes decoded, only to see what the file system would make of it.
QString decoded(const QString& level)
{
    if (!level.contains(QLatin1Char('%')))
        return level;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(level.toUtf8()));
}

enum class Dots { None, Current, Parent };

// "." and ".." in any spelling a file system or server would take as such:
// percent-encoded, or followed by further dots or spaces (which Windows drops).
Dots dotsOf(const QString& level)
{
    const QString d = decoded(level);
    if (d.isEmpty() || d.front() != QLatin1Char('.'))
        return Dots::None;
    for (const QChar c : d)
        if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            return Dots::None;
    return d.startsWith(QLatin1String("..")) ? Dots::Parent : Dots::Current;
}

// Characters that cannot be part of one level on this system.
QString safeLevel(QString level)
{
    level.replace(QChar(0), QLatin1Char('_'));
#ifdef Q_OS_WIN
    level.replace(QLatin1Char('\\'), QLatin1Char('_'));
    level.replace(QLatin1Char(':'), QLatin1Char('_'));
#endif
    return level;
}

// The part of the URL that repeats below the storage folder, always beginning with "/"
// when the URL has a "//".
QString relativePart(const Shared& s, QStringView listed)
{
    const QString url = stripLineBreaks(listed);
    const QString& base = s.str.siteBase;
    if (!base.isEmpty() && url.startsWith(base, Qt::CaseInsensitive))
        return url.mid(base.size() - 1);
    const qsizetype slashes = url.indexOf(QLatin1String("//"));
    return slashes < 0 ? url : url.mid(slashes + 1);
}

// The levels and the file name of the relative part, with "." and ".." resolved
// inside it: nothing can climb above the storage folder.
QStringList levelsOf(const QString& rel)
{
    const QStringList pieces = rel.split(QLatin1Char('/'));
    QStringList out;
    // Pieces between two "/" are folder levels, the last piece is the file name;
    // a text without any "/" is a bare file name, and may be ".." too.
    for (qsizetype i = pieces.size() == 1 ? 0 : 1; i < pieces.size(); ++i) {
        const bool isName = i == pieces.size() - 1;
        switch (dotsOf(pieces[i])) {
        case Dots::Parent:
            if (!out.isEmpty())
                out.removeLast();
            if (isName)
                out << QString();
            break;
        case Dots::Current:
            if (isName)
                out << QString();
            break;
        case Dots::None:
            out << safeLevel(pieces[i]);
            break;
        }
    }
    return out;
}

QString folderPrefix(const Shared& s)
{
    QString folder = QDir::fromNativeSeparators(s.str.storeFolder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString localPathOf(const Shared& s, const QString& url)
{
    return folderPrefix(s) + levelsOf(relativePart(s, url)).join(QLatin1Char('/'));
}

void makeFoldersOf(const QString& path)
{
    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    if (lastSlash < 0 || QFileInfo(path.left(lastSlash + 1)).isDir())
        return;
    // Outermost first; a level that cannot be made is passed over.
    QDir dir;
    for (qsizetype at = path.indexOf(QLatin1Char('/')); at >= 0 && at <= lastSlash;
         at = path.indexOf(QLatin1Char('/'), at + 1)) {
        const QString prefix = path.left(at + 1);
        if (at > 0 && !QFileInfo(prefix).isDir())
            dir.mkdir(prefix);
    }
}

QString makeLocalPath(const Shared& s, const QString& url)
{
    const QString path = localPathOf(s, url);
    makeFoldersOf(path);
    return path;
}

} // namespace qb::collector
