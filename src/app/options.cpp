#include "app/options.h"

#include "base/settings.h"

#include <QFileInfo>

namespace qb::options {

namespace {

QList<std::pair<QString, QString>> linesOf(const Choice& c)
{
    QList<std::pair<QString, QString>> out;
    for (const settings::OptionSpec& option : settings::kOptionSpecs)
        out.append({ option.key.toString(), QString::number(c.opt.*option.field) });
    out.append({ settings::kIgnore, c.ignoreOtherSites ? QStringLiteral("True") : QStringLiteral("False") });
    return out;
}

bool save(const QString& path, const Choice& c)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path))
        return settings::rewriteKeys(path, linesOf(c));
    // Gone since start-up: made again as it was made then, with these values.
    QStringList lines = settings::defaultLines();
    for (const auto& [key, value] : linesOf(c))
        settings::replaceKey(lines, key, value);
    return settings::writeLines(path, lines);
}

} // namespace

Choice current(const Shared& s)
{
    return { s.opt, s.has(flag::ignoreOtherSites) };
}

bool apply(House& h, const Choice& c)
{
    Shared& s = h.s;
    Choice in { settings::clampOptions(c.opt), c.ignoreOtherSites };
    s.opt = in.opt;
    // The bit follows the choice whether or not the file has its line.
    if (in.ignoreOtherSites)
        s.set(flag::ignoreOtherSites);
    else
        s.clear(flag::ignoreOtherSites);
    if (save(s.str.settingsPath, in))
        return true;
    h.ports.prompt.beep();
    h.ports.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kTitle, kNotSaved);
    return false;
}

} // namespace qb::options
