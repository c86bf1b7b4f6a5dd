#pragma once

#include <QString>

namespace qb {

// The main window's frame: caption, pointer, progress bar, the yield that
// lets pending events run during long work, and the desktop's opener.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void setCaption(const QString& text) = 0;
    virtual void setBusyPointer(bool busy) = 0; // arrow with hourglass / default
    // The stage of the work under way (0..16); 0 = nothing under way, which
    // empties the bar. The bar itself shows only what showProgress says.
    virtual void setProgress(int value) = 0;
    // done of total; a total of 0 or less shows a busy bar without an end.
    virtual void showProgress(qint64 done, qint64 total) = 0;
    // Opens a file or folder with the desktop's default application; false
    // when the desktop could not.
    virtual bool openPath(const QString& path) = 0;
    virtual void processEvents() = 0;
};

} // namespace qb
