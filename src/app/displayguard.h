#pragma once

#include "app/cmdreply.h"

#include <QStringList>
#include <QtGlobal>

// The window needs a display; without one the toolkit would abort. These
// turn that into one line on standard error and exit status 2.
namespace qb::cli {

// The line for a window asked for where no display can be reached.
Reply noDisplayReply();

// No display to be had: no platform named (QT_QPA_PLATFORM, -platform) and
// neither DISPLAY nor WAYLAND_DISPLAY set. args holds the program's name first.
bool displayMissing(const QStringList& args);

// While it lives (around the window's application object), a toolkit that
// finds no display ends the program with noDisplayReply instead of aborting;
// its messages meanwhile are held and passed on when the guard ends.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace qb::cli
