#include "app/options.h"

#include "app/netsetup.h"
#include "base/settings.h"
#include "platform/netstack.h"
#include "platform/proxychoice.h"

#include <QFileInfo>

#include <algorithm>

namespace qb::options {

namespace {

using KeyValues = QList<std::pair<QString, QString>>;

// The lines OK writes: the option lines the file has (replaced), and the
// newer keys' lines it lacks (added) where their value is not the default.
struct Lines {
    KeyValues replaced;
    KeyValues added;
};

Lines linesOf(const Choice& c)
{
    Lines out;
    for (const settings::OptionSpec& option : settings::kOptionSpecs) {
        const int value = c.opt.*option.field;
        auto& to = option.addedByOk && value != option.fallback ? out.added : out.replaced;
        to.append({ option.key.toString(), QString::number(value) });
    }
    out.replaced.append({ settings::kIgnore, settings::switchText(c.ignoreOtherSites) });
    for (const settings::SwitchSpec& option : settings::kSwitchSpecs) {
        const bool value = c.opt.*option.field;
        auto& to = option.addedByOk && value != option.fallback ? out.added : out.replaced;
        to.append({ option.key.toString(), settings::switchText(value) });
    }
    for (const auto& [key, value] :
        { std::pair { settings::kProxy, c.proxy }, std::pair { settings::kCookies, c.cookieFile } })
        (value.isEmpty() ? out.replaced : out.added).append({ key, value });
    return out;
}

bool save(const QString& path, const Choice& c)
{
    if (path.isEmpty())
        return false;
    const Lines lines = linesOf(c);
    if (QFileInfo::exists(path))
        return settings::rewriteKeys(path, lines.replaced, lines.added);
    // Gone since start-up: made again as it was made then, with these values.
    QStringList fresh = settings::defaultLines();
    for (const auto& [key, value] : lines.replaced)
        settings::replaceKey(fresh, key, value);
    // A newer key the new file lacks goes before the folders, as OK would add it.
    const auto folders = std::find_if(fresh.cbegin(), fresh.cend(),
        [](const QString& l) { return settings::keyOf(l) == settings::kSavFile; });
    qsizetype at = folders - fresh.cbegin();
    for (const auto& [key, value] : lines.added)
        if (settings::replaceKey(fresh, key, value) == 0)
            fresh.insert(at++, key + value);
    return settings::writeLines(path, fresh);
}

} // namespace

Choice current(const Shared& s)
{
    return { s.opt, s.has(flag::ignoreOtherSites), s.str.proxy, s.str.cookieFile };
}

bool apply(House& h, const Choice& c)
{
    Shared& s = h.s;
    const QString proxy = c.proxy.trimmed();
    Choice in { settings::clampOptions(c.opt), c.ignoreOtherSites, proxy::parse(proxy) ? proxy : QString(),
        c.cookieFile.trimmed() };
    s.opt = in.opt;
    NetStack& net = NetStack::shared();
    if (in.proxy != s.str.proxy)
        net::useProxy(net, in.proxy);
    const bool newCookies = net::cookiesChanged(net, in.cookieFile);
    s.str.proxy = in.proxy;
    s.str.cookieFile = in.cookieFile;
    if (newCookies)
        if (const auto complaint = net::loadCookies(net, in.cookieFile).complaint) {
            h.ports.prompt.beep();
            h.ports.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kTitle, *complaint);
        }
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
