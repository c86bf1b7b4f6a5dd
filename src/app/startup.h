#pragma once

#include "app/house.h"

#include <QStringList>

namespace qb {

struct Placement {
    double left = 1000, top = 1000, width = 10500, height = 6945; // twips
};

// Names in the per-user store.
inline const QString kMainLeft = QStringLiteral("MainLeft");
inline const QString kMainTop = QStringLiteral("MainTop");
inline const QString kMainWidth = QStringLiteral("MainWidth");
inline const QString kMainHeight = QStringLiteral("MainHeight");
inline const QString kViewMode = QStringLiteral("ViewMode");

// A value that is missing or no number reads as its default.
Placement readPlacement(const UserStore& store);
// Nothing is written for a minimised window; "ViewMode" is always written.
void writePlacement(UserStore& store, const Placement& p, bool minimised);

// The state the splash sets before the main window loads: an empty state word
// and the scratch folder (with its trailing separator).
void splashLoad(Shared& s);

// The core of the main window's load step: commands, timers, settings, the
// folder panel, the state word. The caller has set appFolder and settingsPath.
// Returns the URL history for the URL box.
QStringList loadMainState(House& h);
// The same over settings lines already read, for a run that finds the file
// itself (and may have none); settingsPath is left as the caller set it.
void loadMainStateFrom(House& h, const QStringList& lines);
// The pages and robots.txt go out with the agent the files go out with.
void shareUserAgent(House& h);

// The close command: cancel the page reads; the caller then closes the window.
void cancelReadsForClose(House& h);

} // namespace qb
