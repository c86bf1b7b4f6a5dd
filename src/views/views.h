#pragma once

#include "base/failreason.h"
#include "base/jobs.h"
#include "base/state.h"
#include "base/windowports.h"

#include <QString>

#include <functional>
#include <optional>

// The views' face: what their operations are handed. The views own the sort
// toggle and the pop-up menu's targets; the list rows they show are shared
// data (base/listrows.h), so that the crawl and the tools can fill them too.
namespace qb::views {

struct State {
    int listSortToggle = 0;
    // What the open pop-up menu's open commands address; empty = nothing on disk.
    QString menuFile;
    QString menuFolder;
};

// What the views ask of the layers above them; the roof wires them once.
// Unwired, they do nothing and know nothing.
struct Hooks {
    // A page step or a walk works from the crawl's cursor: a click now only selects.
    std::function<bool()> cursorBusy = [] { return false; };
    // A click on a page's node, handed to the crawl as a job: its cursor
    // moves there, or, when the crawl was busy (waits), a manual click waits
    // its turn and is taken, as a click, once the step is over.
    std::function<void(const PageJob& job, bool waits)> pageClicked = [](const PageJob&, bool) {};
    // The page of the click just taken is not scanned yet: the crawl fetches it.
    std::function<void()> fetchClickedPage = [] {};
    // The page whose files the list shows: the crawl's link in hand.
    std::function<int()> shownPage = [] { return 0; };
    // Where a file URL is stored.
    std::function<QString(const Shared& s, const QString& url)> pathOf
        = [](const Shared&, const QString&) { return QString(); };
    // The transfer of a file while one runs.
    std::function<std::optional<TransferProgress>(const QString& url)> transferOf
        = [](const QString&) { return std::optional<TransferProgress>(); };
    // Why a file was given up; FailKind::None when it was not.
    std::function<FailReason(const QString& url)> failReasonOf = [](const QString&) { return FailReason(); };
    // The bytes of a file kept for a later attempt to go on from (0 = none).
    std::function<qint64(const QString& url)> keptBytesOf = [](const QString&) { return qint64(0); };
};

struct Ctx {
    State& own;
    Shared& s;
    WindowPorts& p;
    Hooks& hooks;
};

} // namespace qb::views
