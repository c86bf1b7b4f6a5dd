#pragma once

#include "platform/statusbar.h"

#include <QObject>
#include <QPointer>

#include <array>

class QLabel;
class QStatusBar;
class QWidget;

namespace qb {

class FramePacer;
class StatusPanels;
class Timer;

// The five status panels as clickable labels in a QStatusBar. Panel 1 takes
// the room its whole text needs of what panels 3 to 5 leave, panel 2 the rest
// down to its minimum; panels that do not fit are cut off at the right edge
// rather than widening the window. A text that does not fit its panel ends in
// "…" and the panel's tooltip holds it whole. A left click on a visible panel
// reports its 1-based number.
//
// New texts show once a screen frame (platform/ui/framepacer.h); the port
// reads back every text at once, and label() shows the latest first.
class QtStatusBar : public QObject, public StatusBar {
    Q_OBJECT
public:
    // frames times the frames that show new texts (nullptr: a timer of its own).
    explicit QtStatusBar(QStatusBar* bar, QObject* parent = nullptr, Timer* frames = nullptr);

    void setText(int panel, const QString& text) override;
    QString text(int panel) const override;
    void setPanelVisible(int panel, bool visible) override;

    bool isPanelVisible(int panel) const;
    // Widths in pixels: panel 1 grows from its width, panel 2 from its minimum.
    void setWidths(const std::array<int, 5>& widths, int secondMinimum);
    QLabel* label(int panel) const; // nullptr outside 1..5
    // Shows the latest texts now.
    void flush();

private:
    void showTexts();

    QPointer<StatusPanels> panels_;
    FramePacer* pacer_; // a child of this port
    std::array<QString, 5> texts_;
};

} // namespace qb
