#include "app/startup.h"

#include "base/settings.h"
#include "base/vocab.h"
#include "crawler/crawlpoint.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Far beyond any screen, yet safe to turn into pixels.
constexpr double kTwipsLimit = 1.0e6;

double storedNumber(const UserStore& store, const QString& name, double fallback)
{
    bool ok = false;
    const double v = store.value(name, QString()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return fallback;
    // The store holds single-precision numbers.
    const double f = static_cast<float>(std::clamp(v, -kTwipsLimit, kTwipsLimit));
    return f;
}

} // namespace

Placement readPlacement(const UserStore& store)
{
    const Placement d;
    return { storedNumber(store, kMainLeft, d.left), storedNumber(store, kMainTop, d.top),
        storedNumber(store, kMainWidth, d.width), storedNumber(store, kMainHeight, d.height) };
}

void writePlacement(UserStore& store, const Placement& p, bool minimised)
{
    if (!minimised) {
        store.setValue(kMainLeft, QString::number(p.left, 'g', 10));
        store.setValue(kMainTop, QString::number(p.top, 'g', 10));
        store.setValue(kMainWidth, QString::number(p.width, 'g', 10));
        store.setValue(kMainHeight, QString::number(p.height, 'g', 10));
    }
    // The list's view style: always the report view.
    store.setValue(kViewMode, QStringLiteral("3"));
}

void splashLoad(Shared& s)
{
    s.stateFlags = 0;
    s.str.tempFolder = QDir::tempPath() + u'/';
}

namespace {

// The views, timers and commands as the load step leaves them.
void resetWindowState(House& h)
{
    Shared& s = h.s;
    Ports& p = h.ports;

    clearRows(s.rows, p.list);
    for (LinkRecord& r : s.table.links)
        r.ticked = 0;

    for (Timer* t : { &p.urlTimer, &p.fileTimer }) {
        t->setEnabled(false);
        t->setInterval(0);
    }

    p.commands.setEnabled(Command::FileSave, false);
    p.commands.setEnabled(Command::FileAdd, false);
    p.commands.setEnabled(Command::ViewStop, true);
    p.commands.setEnabled(Command::FileBegin, false);
}

// After the settings: the storage folder in use, the state word, an empty table.
void settleLoadedState(House& h)
{
    Shared& s = h.s;
    s.str.storeFolder = s.str.savedStoreFolder;
    h.ports.status.setText(panel::Folder, panel::FolderPrefix + s.str.storeFolder);
    s.stateFlags &= flag::ignoreOtherSites;
    s.str.linkFilePath.clear();
    s.table.count = 0;
    growLinkTable(s.table);
    shareUserAgent(h);
}

} // namespace

QStringList loadMainState(House& h)
{
    Shared& s = h.s;
    resetWindowState(h);
    settings::readSettings(s, s.str.settingsPath);
    settleLoadedState(h);
    // The history comes from a second pass over the file, from its start.
    return settings::historyOf(settings::readLines(s.str.settingsPath).value_or(QStringList()));
}

void loadMainStateFrom(House& h, const QStringList& lines)
{
    resetWindowState(h);
    settings::applyLines(h.s, lines);
    settleLoadedState(h);
}

void shareUserAgent(House& h)
{
    const QByteArray agent = h.s.str.userAgent.toUtf8();
    h.ports.fetcher.userAgent = agent;
    h.ports.robotsFetcher.userAgent = agent;
}

void cancelReadsForClose(House& h)
{
    crawler::cancelPageReads(h.crawler);
}

} // namespace qb
