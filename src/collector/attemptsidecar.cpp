/*
 * Stores and reloads, as a few lines of text, which URL and file version a kept part holds. The
 * writer puts the mark, url, validator and total in a fixed order and the reader takes each by its
 * position, so both must change together. Both refuse a validator that sendableValidator rejects.
 */
#include "collector/attemptsidecar.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace qb::collector {

namespace {

// The first line of every sidecar, naming the program that wrote it.
constexpr QByteArrayView kMagic = "quillbarrow-part 1";
constexpr qsizetype kMaxValidator = 1024;

QByteArrayView valueOf(QByteArrayView line, QByteArrayView key)
{
    return line.startsWith(key) ? line.sliced(key.size()) : QByteArrayView();
}

} // namespace

bool sendableValidator(QByteArrayView v)
{
    return !v.isEmpty() && v.size() <= kMaxValidator
        && std::all_of(v.begin(), v.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool sidecarIsOurs(const QString& path)
{
    QFile f(path);
    // The extra byte must be the newline, so a longer first line does not pass.
    return f.open(QIODevice::ReadOnly) && f.read(kMagic.size() + 1) == kMagic.toByteArray() + '\n';
}

std::optional<PartInfo> readSidecar(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxSidecarBytes)
        return std::nullopt;
    const QList<QByteArray> lines = f.read(kMaxSidecarBytes).split('\n');
    if (lines.size() < 4 || lines[0] != kMagic)
        return std::nullopt;
    PartInfo info;
    info.url = QString::fromUtf8(valueOf(lines[1], "url "));
    info.validator = valueOf(lines[2], "validator ").toByteArray();
    bool ok = false;
    // A missing key gives an empty value, which leaves ok false; -1 passes as an unknown length.
    info.total = valueOf(lines[3], "total ").toByteArray().toLongLong(&ok);
    if (info.url.isEmpty() || !sendableValidator(info.validator) || !ok || info.total < -1)
        return std::nullopt;
    return info;
}

bool writeSidecar(const QString& path, const PartInfo& info)
{
    // A line break in the URL would shift the lines the reader counts on.
    if (!sendableValidator(info.validator) || info.url.contains(u'\n') || info.url.contains(u'\r'))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = kMagic.toByteArray() + "\nurl " + info.url.toUtf8() + "\nvalidator "
        + info.validator + "\ntotal " + QByteArray::number(info.total) + "\n";
    return f.write(text) == text.size() && f.commit();
}

} // namespace qb::collector
