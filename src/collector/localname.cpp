#include "collector/localname.h"

#include "base/hexdigit.h"
#include "base/urlkind.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>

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

// What a name may not hold raw: a separator, "%" (so that "%25" and a bare
// "%" stay two names), and the control characters.
bool keptEscaped(char32_t c)
{
    return c == U'/' || c == U'\\' || c == U'%' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The length of the UTF-8 sequence that starts with b, or 0 when b cannot start one.
int sequenceLength(unsigned char b)
{
    return b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
}

// One run of %XX escapes, decoded where it spells whole, valid UTF-8 of
// characters a name may hold; every other escape stays as it was written.
void decodeRun(QStringView raw, const QByteArray& bytes, QString& out)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int len = sequenceLength(static_cast<unsigned char>(bytes[i]));
        if (len > 0 && i + len <= bytes.size()) {
            const QString ch = QString::fromUtf8(bytes.mid(i, len));
            const QList<uint> cps = ch.toUcs4();
            // fromUtf8 takes overlong forms and surrogates for U+FFFD: those stay escaped.
            if (cps.size() == 1 && cps[0] != 0xFFFD && ch.toUtf8() == bytes.mid(i, len)
                && !keptEscaped(cps[0])) {
                out += ch;
                i += len;
                continue;
            }
        }
        out += raw.sliced(i * 3, 3);
        ++i;
    }
}

// A level or query as a person reads it: "%E6%A1%9C" becomes "桜" (the spelling
// a page that wrote the name raw gives), but an escape that would decode into
// a separator, "%", a control character or a broken sequence stays. Raw
// characters of that kind are escaped, so two different texts never meet.
QString readable(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'%' && i + 2 < text.size() && hexValue(text[i + 1].unicode()) >= 0
            && hexValue(text[i + 2].unicode()) >= 0) {
            const qsizetype from = i;
            QByteArray bytes;
            while (i + 2 < text.size() && text[i] == u'%' && hexValue(text[i + 1].unicode()) >= 0
                && hexValue(text[i + 2].unicode()) >= 0) {
                bytes += char(hexValue(text[i + 1].unicode()) * 16 + hexValue(text[i + 2].unicode()));
                i += 3;
            }
            decodeRun(text.sliced(from, i - from), bytes, out);
            continue;
        }
        if (c == u'/' || c == u'\\' || (c.unicode() < 0x20 && c.unicode() != 0) || c.unicode() == 0x7F)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
        ++i;
    }
    return out;
}

// A file name longer than this many bytes is cut, and a digest keeps it apart from the others.
constexpr qsizetype kMaxNameBytes = 200;

// Extensions of the programs and pages that answer with a file: the file's
// own extension is the chosen type's, not theirs.
constexpr std::array<QStringView, 20> kProgramExtensions
    = { u"php", u"php3", u"php4", u"php5", u"phtml", u"cgi", u"asp", u"aspx", u"jsp", u"jspx", u"pl", u"py",
          u"rb", u"do", u"action", u"cfm", u"htm", u"html", u"shtml", u"xhtml" };

// Where a name's extension begins (its "."), or -1: one to five letters and
// digits, a letter among them, after a "." that does not start the name.
qsizetype extensionAt(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || name.size() - dot - 1 < 1 || name.size() - dot - 1 > 5)
        return -1;
    bool letter = false;
    for (const QChar c : name.sliced(dot + 1)) {
        const char16_t u = c.unicode();
        const bool isLetter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!isLetter && !(u >= u'0' && u <= u'9'))
            return -1;
        letter = letter || isLetter;
    }
    return letter ? dot : -1;
}

// The file name of a URL with a query: the path's name with the query folded
// in, before the name's own extension ("photo.jpg?ver=2" -> "photo_ver=2.jpg"),
// or, when the name has none or a program's, with the chosen type's extension
// after it ("img.php?id=5" -> "img.php_id=5.jpg").
QString foldedName(const QString& name, QStringView query, QStringView fileType)
{
    QString stem = name;
    QString ext;
    const qsizetype dot = extensionAt(name);
    const bool program = dot >= 0
        && std::any_of(kProgramExtensions.begin(), kProgramExtensions.end(),
            [&](QStringView p) { return name.sliced(dot + 1).compare(p, Qt::CaseInsensitive) == 0; });
    if (dot >= 0 && !program) {
        stem = name.first(dot);
        ext = name.sliced(dot);
    } else if (fileType != kOtherType && !contentTypeOf(fileType).isEmpty()) {
        ext = QLatin1Char('.') + fileType.toString();
    }
    QString fold = readable(query);
    const qsizetype room = kMaxNameBytes - (stem + ext).toUtf8().size() - 1;
    if (fold.toUtf8().size() > room) {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(query.toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
        QString cut;
        for (qsizetype i = 0; i < fold.size(); ++i) {
            const qsizetype n = fold.at(i).isHighSurrogate() && i + 1 < fold.size() ? 2 : 1;
            if ((cut + fold.sliced(i, n)).toUtf8().size() > room - digest.size() - 1)
                break;
            cut += fold.sliced(i, n);
            i += n - 1;
        }
        fold = cut + QLatin1Char('~') + digest;
    }
    return stem + QLatin1Char('_') + fold + ext;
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

enum class Spelling { Readable, Escaped };

// The levels and the file name of the relative part, with "." and ".." resolved
// inside it: nothing can climb above the storage folder. Escaped is the
// spelling of earlier versions: escapes and the query as written.
QStringList levelsOf(QString rel, Spelling spelling, QStringView fileType)
{
    QString query;
    bool hasQuery = false;
    if (spelling == Spelling::Readable) {
        // The fragment never reaches the server; the query is folded into the name.
        if (const qsizetype f = rel.indexOf(QLatin1Char('#')); f >= 0)
            rel.truncate(f);
        if (const qsizetype q = rel.indexOf(QLatin1Char('?')); q >= 0) {
            query = rel.sliced(q + 1);
            rel.truncate(q);
            hasQuery = true;
        }
    }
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
            out << safeLevel(spelling == Spelling::Readable ? readable(pieces[i]) : pieces[i]);
            break;
        }
    }
    if (hasQuery && !out.isEmpty())
        out.back() = safeLevel(foldedName(out.back(), query, fileType));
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
    return folderPrefix(s)
        + levelsOf(relativePart(s, url), Spelling::Readable, s.fileType).join(QLatin1Char('/'));
}

QString escapedPathOf(const Shared& s, const QString& url)
{
    return folderPrefix(s)
        + levelsOf(relativePart(s, url), Spelling::Escaped, s.fileType).join(QLatin1Char('/'));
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
