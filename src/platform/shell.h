#pragma once

#include <QString>

namespace qb {

// The main window's frame: caption, pointer, progress bar, and the yield that
// lets pending events run during long work.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void setCaption(const QString& text) = 0;
    virtual void setBusyPointer(bool busy) = 0; // arrow with hourglass / default
    virtual void setProgress(int value) = 0; // range 0..16
    virtual void processEvents() = 0;
};

} // namespace qb
