#include "base/settings.h"

#include "base/urlkind.h"
#include "base/useragent.h"
#include "platform/codepage.h"
#include "platform/proxychoice.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qb::settings {

namespace {

// A decimal option value clamped into its range; nullopt when it is no
// number, so that the option keeps what it had.
std::optional<int> numberIn(QStringView text, const OptionSpec& option)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double r = std::round(v);
    if (r < option.lowest)
        return option.lowest;
    if (r > option.highest)
        return option.highest;
    return static_cast<int>(r);
}

const OptionSpec* specForKey(QStringView key)
{
    for (const OptionSpec& o : kOptionSpecs)
        if (o.key == key)
            return &o;
    return nullptr;
}

const SwitchSpec* switchForKey(QStringView key)
{
    for (const SwitchSpec& o : kSwitchSpecs)
        if (o.key == key)
            return &o;
    return nullptr;
}

// "True" or "False" in any letter case; nullopt for anything else.
std::optional<bool> truthOf(QStringView value)
{
    const QStringView b = value.trimmed();
    if (b.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (b.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

bool isOptionKey(QStringView key)
{
    return specForKey(key) || switchForKey(key) || key == kIgnore || key == kProxy || key == kCookies;
}

QString normalisedKey(QStringView key)
{
    QString k = key.toString();
    if (!k.endsWith(u'='))
        k += u'=';
    return k;
}

} // namespace

// The file's lines as bytes: CR LF, a lone CR or a lone LF ends a line, and a
// final line end adds no empty line. Code page 932 never uses CR or LF inside
// a double-byte character, so splitting the bytes is splitting the text.
std::optional<QList<QByteArray>> readRawLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << bytes.mid(start, i - start);
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << bytes.mid(start);
    return lines;
}

// Every line followed by CR LF, into a new file that then replaces the old one.
bool writeRawLines(const QString& path, const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return writeWholeFile(path, bytes);
}

int clampOption(const OptionSpec& option, int value)
{
    return std::clamp(value, option.lowest, option.highest);
}

Options clampOptions(const Options& o)
{
    Options out = o;
    for (const OptionSpec& option : kOptionSpecs)
        out.*option.field = clampOption(option, o.*option.field);
    return out;
}

QString switchText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QStringList defaultLines()
{
    QStringList lines;
    for (const OptionSpec& option : kOptionSpecs)
        if (option.inNewFile)
            lines << option.key.toString() + QString::number(option.fallback);
    lines << kIgnore + switchText(true);
    for (const SwitchSpec& option : kSwitchSpecs)
        lines << option.key.toString() + switchText(option.fallback);
    return lines << kSavFile << kSavTree;
}

QString keyOf(QStringView line)
{
    const auto i = line.indexOf(u'=');
    return i < 0 ? QString() : line.left(i + 1).toString();
}

std::optional<QStringList> readLines(const QString& path)
{
    const auto raw = readRawLines(path);
    if (!raw)
        return std::nullopt;
    QStringList lines;
    lines.reserve(raw->size());
    for (const QByteArray& line : *raw)
        lines << cp932::decode(line);
    return lines;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QList<QByteArray> raw;
    raw.reserve(lines.size());
    for (const QString& line : lines)
        raw << cp932::encode(line);
    return writeRawLines(path, raw);
}

int replaceKey(QStringList& lines, QStringView key, const QString& value)
{
    const QString k = normalisedKey(key);
    // A line break would split the entry and leave a stray line behind.
    const QString line = k + stripLineBreaks(value);
    int n = 0;
    for (QString& l : lines) {
        if (keyOf(l) == k) {
            l = line;
            ++n;
        }
    }
    return n;
}

namespace {

// The key of a raw line, decoded; empty without "=". ("=", 0x3D, is never the
// second byte of a double-byte character.)
QString rawKeyOf(const QByteArray& line)
{
    const auto i = line.indexOf('=');
    return i < 0 ? QString() : cp932::decode(line.left(i + 1));
}

// Where a key line the file lacks goes: after its last option line.
qsizetype insertionPoint(const QList<QByteArray>& raw)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < raw.size(); ++i)
        if (isOptionKey(rawKeyOf(raw[i])))
            at = i + 1;
    return at;
}

} // namespace

bool rewriteKeys(const QString& path, const QList<std::pair<QString, QString>>& keyValues,
    const QList<std::pair<QString, QString>>& added)
{
    // Lines that are not replaced keep their bytes: code page 932 has characters
    // with two codes, and a decode-encode trip would quietly change them.
    auto raw = readRawLines(path);
    if (!raw)
        return false;
    bool changed = false;
    const auto replace = [&](const QString& key, const QString& value) {
        const QString k = normalisedKey(key);
        const QByteArray line = cp932::encode(k + stripLineBreaks(value));
        bool found = false;
        for (QByteArray& l : *raw) {
            if (rawKeyOf(l) != k)
                continue;
            found = true;
            if (l != line) {
                l = line;
                changed = true;
            }
        }
        return found;
    };
    for (const auto& [key, value] : keyValues)
        replace(key, value);
    for (const auto& [key, value] : added) {
        if (replace(key, value))
            continue;
        raw->insert(insertionPoint(*raw), cp932::encode(normalisedKey(key) + stripLineBreaks(value)));
        changed = true;
    }
    return !changed || writeRawLines(path, *raw);
}

void applyLines(Shared& s, const QStringList& lines)
{
    s.str.userAgent = kDefaultUserAgent;
    s.str.proxy.clear();
    s.str.cookieFile.clear();
    for (const QString& line : lines) {
        const QString key = keyOf(line);
        if (key.isEmpty())
            continue;
        const QStringView value = QStringView(line).mid(key.size());
        if (const OptionSpec* option = specForKey(key)) {
            if (const auto n = numberIn(value, *option))
                s.opt.*option->field = *n;
        } else if (const SwitchSpec* sw = switchForKey(key)) {
            if (const auto b = truthOf(value))
                s.opt.*sw->field = *b;
        } else if (key == kIgnore) {
            if (const auto b = truthOf(value); b && *b)
                s.set(flag::ignoreOtherSites);
            else if (b)
                s.clear(flag::ignoreOtherSites);
        } else if (key == kSavFile) {
            s.str.savedStoreFolder = value.toString();
        } else if (key == kSavTree) {
            s.str.treeFolder = value.toString();
        } else if (key == kAgent) {
            const QStringView agent = value.trimmed();
            s.str.userAgent = usableUserAgent(agent) ? agent.toString() : kDefaultUserAgent;
        } else if (key == kProxy) {
            const QStringView proxy = value.trimmed();
            s.str.proxy = proxy::parse(proxy) ? proxy.toString() : QString();
        } else if (key == kCookies) {
            s.str.cookieFile = value.trimmed().toString();
        }
    }
    for (const OptionSpec& option : kOptionSpecs) {
        int& value = s.opt.*option.field;
        if (value < option.lowest || value > option.highest)
            value = option.fallback;
    }
}

bool readSettings(Shared& s, const QString& path)
{
    const auto lines = readLines(path);
    applyLines(s, lines.value_or(QStringList()));
    return lines.has_value();
}

bool isHistoryEntry(QStringView line)
{
    return isWebUrl(line, Qt::CaseSensitive);
}

QStringList historyOf(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (isHistoryEntry(line))
            out << line;
    return out;
}

bool isInstalledProgram(const QString& appFolder)
{
    const QDir dir(appFolder);
    return dir.dirName() == u"bin"
        && QFileInfo::exists(dir.filePath(QStringLiteral("../share/applications/") + kDesktopEntry));
}

namespace {

QString perUserFolder(const QString& userConfigFolder)
{
    return userConfigFolder.isEmpty() ? QDir::homePath() : userConfigFolder;
}

// An installed program's folder belongs to the system, even for a user who
// may write there: nothing of the user's goes beside it.
bool besideProgram(const QString& appFolder)
{
    return !appFolder.isEmpty() && !isInstalledProgram(appFolder);
}

} // namespace

QString locate(const QString& appFolder, const QString& userConfigFolder)
{
    if (besideProgram(appFolder)) {
        const QString beside = QDir(appFolder).filePath(kFileName);
        if (QFileInfo::exists(beside))
            return beside;
        // Creating it is the test of whether the folder is writable.
        if (writeLines(beside, defaultLines()))
            return beside;
    }
    const QString folder = perUserFolder(userConfigFolder);
    const QString perUser = QDir(folder).filePath(kFileName);
    if (!QFileInfo::exists(perUser)) {
        QDir().mkpath(folder);
        writeLines(perUser, defaultLines());
    }
    return perUser;
}

std::optional<QString> find(const QString& appFolder, const QString& userConfigFolder)
{
    if (besideProgram(appFolder)) {
        const QString beside = QDir(appFolder).filePath(kFileName);
        if (QFileInfo::exists(beside))
            return beside;
        if (QFileInfo(appFolder).isWritable())
            return std::nullopt;
    }
    const QString perUser = QDir(perUserFolder(userConfigFolder)).filePath(kFileName);
    if (QFileInfo::exists(perUser))
        return perUser;
    return std::nullopt;
}

} // namespace qb::settings
