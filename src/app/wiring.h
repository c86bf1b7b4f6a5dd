#pragma once

#include "app/house.h"

#include <functional>

namespace qb {

namespace headless {
class CrawlReport;
}

enum class PopupView { Tree, List };
enum class PopupAt { Mouse, Current }; // at the pointer, or at the current node or row

// What the window itself does on a port event, beyond the operations.
struct WindowHooks {
    std::function<void(PopupView, PopupAt)> showPopup; // the "URLｺﾋﾟｰ(&C)" menu
};

// Points every port's event at the operation that handles it, and every
// subsystem's hook at the one that answers it, once. A crawl without a
// window hands in its report, which hears of every page's and file's end
// beside the views.
void connectPorts(House& h, const WindowHooks& hooks = {}, headless::CrawlReport* report = nullptr);

// The Stop command, as the window and a quit signal give it: what the run
// had posted to move itself on is dropped, its news still shows.
void stopRun(House& h);

} // namespace qb
