#pragma once

#include <QString>

#include <functional>

namespace qb {

// The five status panels, 1-based. Panels 3 to 5 are switches whose texts the
// program reads back as state.
class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual void setText(int panel, const QString& text) = 0;
    virtual QString text(int panel) const = 0;
    virtual void setPanelVisible(int panel, bool visible) = 0;

    std::function<void(int panel)> onPanelClick;
};

} // namespace qb
