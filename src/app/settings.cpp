/*
 * Reads, applies and rewrites the settings file. readLines decodes the bytes into lines,
 * applyLines turns key lines into state, and replaceKey with writeLines puts changed values back.
 * Both key lines and history URLs live in the same list of lines, so each reader picks out its own
 * and passes over the rest.
 */
#include "app/settings.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace qb::settings {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A decimal option value clamped into lo..hi; nullopt when it is no number,
// so that the option keeps what it had.
std::optional<int> numberIn(QStringView text, int lo, int hi)
{
    // Surrounding spaces are dropped and fractions accepted; infinities and NaN count as no
    // number.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // Halves round away from zero, so 2.5 becomes 3. The range is checked while the value is still
    // a double, because casting one too large for int would be undefined.
    const double r = std::round(v);
    if (r < lo)
        return lo;
    if (r > hi)
        return hi;
    return static_cast<int>(r);
}

void applyNumber(int& option, QStringView value, int lo, int hi)
{
    if (const auto n = numberIn(value, lo, hi))
        option = *n;
}

void keepInRange(int& option, int lo, int hi, int fallback)
{
    // Unlike numberIn, this falls back to the default instead of the nearest limit; it catches a
    // value that was out of range before any line was applied.
    if (option < lo || option > hi)
        option = fallback;
}

QString normalisedKey(QStringView key)
{
    QString k = key.toString();
    if (!k.endsWith(u'='))
        k += u'=';
    return k;
}

} // namespace

QStringList defaultLines()
{
    // The two folder keys stand without a value, but their lines must exist because replaceKey
    // never adds one.
    return { kLevel + QString::number(kDefaultOptions.level), kRetry + QString::number(kDefaultOptions.retry),
        kMulti + QString::number(kDefaultOptions.multi), kIgnore + QStringLiteral("True"), kSavFile,
        kSavTree };
}

QString keyOf(QStringView line)
{
    // The "=" stays part of the key, so a line without one yields an empty key and can match
    // nothing.
    const auto i = line.indexOf(u'=');
    return i < 0 ? QString() : line.left(i + 1).toString();
}

std::optional<QStringList> readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    // Code page 932 never uses CR or LF inside a double-byte character, so the
    // text splits the same as the bytes would.
    const QString text = cp932::decode(bytes);
    // CR LF, a lone CR and a lone LF each end a line. "a\r\n\r\nb" gives "a", an empty line and
    // "b"; a final line break adds no empty line.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += kCrLf;
    }
    const QByteArray bytes = cp932::encode(text);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a short
    // write can be cancelled with the old file untouched.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

int replaceKey(QStringList& lines, QStringView key, const QString& value)
{
    // Callers may pass the key with or without its "=".
    const QString k = normalisedKey(key);
    // A line break would split the entry and leave a stray line behind.
    QString v = value;
    v.remove(u'\r');
    v.remove(u'\n');
    int n = 0;
    for (QString& line : lines) {
        if (keyOf(line) == k) {
            line = k + v;
            ++n;
        }
    }
    return n;
}

bool rewriteKeys(const QString& path, const QList<std::pair<QString, QString>>& keyValues)
{
    auto lines = readLines(path);
    if (!lines)
        return false;
    // Compared after the replacements, so an unchanged file is not written again and still counts
    // as success.
    const QStringList before = *lines;
    for (const auto& [key, value] : keyValues)
        replaceKey(*lines, key, value);
    if (*lines == before)
        return true;
    return writeLines(path, *lines);
}

void applyLines(AppState& s, const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString key = keyOf(line);
        if (key.isEmpty())
            continue;
        const QStringView value = QStringView(line).mid(key.size());
        if (key == kLevel) {
            applyNumber(s.opt.level, value, 1, 5);
        } else if (key == kRetry) {
            applyNumber(s.opt.retry, value, 1, 10);
        } else if (key == kMulti) {
            applyNumber(s.opt.multi, value, 1, 4);
        } else if (key == kIgnore) {
            // Any text other than the two words leaves the bit as it was.
            const QStringView b = value.trimmed();
            if (b.compare(u"True", Qt::CaseInsensitive) == 0)
                s.set(flag::ignoreOtherSites);
            else if (b.compare(u"False", Qt::CaseInsensitive) == 0)
                s.clear(flag::ignoreOtherSites);
        } else if (key == kSavFile) {
            s.str.savedStoreFolder = value.toString();
        } else if (key == kSavTree) {
            s.str.treeFolder = value.toString();
        }
    }
    keepInRange(s.opt.level, 1, 5, kDefaultOptions.level);
    keepInRange(s.opt.retry, 1, 10, kDefaultOptions.retry);
    keepInRange(s.opt.multi, 1, 4, kDefaultOptions.multi);
}

bool readSettings(AppState& s, const QString& path)
{
    const auto lines = readLines(path);
    // An unreadable file is applied as no lines, which still brings the options into range; the
    // result tells the caller which case it was.
    applyLines(s, lines.value_or(QStringList()));
    return lines.has_value();
}

QStringList historyOf(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(u"http://", Qt::CaseSensitive))
            out << line;
    return out;
}

QString locate(const QString& appFolder, const QString& userConfigFolder)
{
    if (!appFolder.isEmpty()) {
        const QString beside = QDir(appFolder).filePath(kFileName);
        if (QFileInfo::exists(beside))
            return beside;
        // Creating it is the test of whether the folder is writable.
        if (writeLines(beside, defaultLines()))
            return beside;
    }
    // Reached when the program's folder is unknown or the file could not be created there.
    const QString folder = userConfigFolder.isEmpty() ? QDir::homePath() : userConfigFolder;
    const QString perUser = QDir(folder).filePath(kFileName);
    if (!QFileInfo::exists(perUser)) {
        QDir().mkpath(folder);
        writeLines(perUser, defaultLines());
    }
    return perUser;
}

} // namespace qb::settings
