#include "tools/urlhistory.h"

#include "base/settings.h"
#include "base/urlkind.h"
#include "platform/codepage.h"
#include "tools/linkcodec.h"

#include <QDir>
#include <QFileInfo>

namespace qb::tools {

namespace {

const QString kNotRead = QStringLiteral(u"設定ファイルを読み込めないため、履歴は変更していません。");
const QString kNotWritten = QStringLiteral(u"設定ファイルに書き込めませんでした。履歴は元のままです。");

QString settingsPath(const Shared& s)
{
    if (!s.str.settingsPath.isEmpty())
        return s.str.settingsPath;
    return QDir(s.str.appFolder).filePath(settings::kFileName);
}

void complain(Ctx& ctx, MsgIcon icon, const QString& title, const QString& text)
{
    ctx.p.prompt.beep();
    ctx.p.prompt.message(icon, MsgButtons::Ok, title, text);
}

// The valid text, or nullopt after the box that says it is not.
std::optional<QString> validText(Ctx& ctx, const QString& typed, const QString& title, const QString& confirm)
{
    const QString text = stripLineBreaks(typed);
    if (!settings::isHistoryEntry(text)) {
        complain(ctx, MsgIcon::Information, title, kBadUrl);
        return std::nullopt;
    }
    if (ctx.p.prompt.message(MsgIcon::Exclamation, MsgButtons::OkCancel, title, confirm) != MsgResult::Ok)
        return std::nullopt;
    return text;
}

// The file's lines; a missing file is first created with its key lines. An
// unreadable one is never rewritten: that would lose what it holds.
std::optional<QList<QByteArray>> readForRewrite(Ctx& ctx, const QString& path, const QString& title)
{
    if (!QFileInfo::exists(path) && !settings::writeLines(path, settings::defaultLines())) {
        complain(ctx, MsgIcon::Exclamation, title, kNotWritten);
        return std::nullopt;
    }
    auto lines = settings::readRawLines(path);
    if (!lines)
        complain(ctx, MsgIcon::Exclamation, title, kNotRead);
    return lines;
}

// A line holds the text when it reads back as the text's stored form: the
// comparison is exact, but a character the code page lacks is held the way
// the link file holds it.
bool holds(const QByteArray& line, const QString& stored)
{
    return cp932::decode(line) == stored;
}

QStringList reloaded(const QString& path)
{
    return settings::historyOf(settings::readLines(path).value_or(QStringList()));
}

} // namespace

std::optional<HistoryView> addHistoryUrl(Ctx& ctx, const QString& typed)
{
    const auto text = validText(ctx, typed, kAddTitle, kConfirmAdd);
    if (!text)
        return std::nullopt;
    const QString path = settingsPath(ctx.s);
    auto lines = readForRewrite(ctx, path, kAddTitle);
    if (!lines)
        return std::nullopt;
    const QByteArray line = storedUrl(*text);
    const QString stored = cp932::decode(line);
    for (const QByteArray& l : *lines) {
        if (holds(l, stored)) {
            ctx.p.prompt.message(MsgIcon::None, MsgButtons::CancelRetryContinue, kAddTitle, kSameUrl);
            return std::nullopt;
        }
    }
    lines->append(line);
    if (!settings::writeRawLines(path, *lines)) {
        complain(ctx, MsgIcon::Exclamation, kAddTitle, kNotWritten);
        return std::nullopt;
    }
    return HistoryView { reloaded(path), *text };
}

std::optional<HistoryView> deleteHistoryUrl(Ctx& ctx, const QString& typed)
{
    const auto text = validText(ctx, typed, kDeleteTitle, kConfirmDelete);
    if (!text)
        return std::nullopt;
    const QString path = settingsPath(ctx.s);
    auto lines = readForRewrite(ctx, path, kDeleteTitle);
    if (!lines)
        return std::nullopt;
    const QString stored = cp932::decode(storedUrl(*text));
    const auto removed = lines->removeIf([&stored](const QByteArray& l) { return holds(l, stored); });
    if (removed > 0 && !settings::writeRawLines(path, *lines)) {
        complain(ctx, MsgIcon::Exclamation, kDeleteTitle, kNotWritten);
        return std::nullopt;
    }
    return HistoryView { reloaded(path), QString() };
}

} // namespace qb::tools
