#pragma once

#include <QString>

#include <functional>

namespace qb {

// The stage of the work under way: a page read's or a file transfer's.
enum class Stage {
    None, // nothing under way
    FindingResource,
    Connecting, // a file: its request handed to the network
    Redirecting,
    BeginDownload, // a file: its answer began
    Downloading, // a block arrived
    EndDownload, // the server closed
};

// The main window's frame: caption, pointer, progress bar, the yield that
// lets pending events run during long work, and the desktop's opener.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void setCaption(const QString& text) = 0;
    virtual void setBusyPointer(bool busy) = 0; // arrow with hourglass / default
    // Stage::None empties the bar; the bar itself shows only what showProgress says.
    virtual void setProgress(Stage stage) = 0;
    // done of total; a total of 0 or less shows a busy bar without an end.
    virtual void showProgress(qint64 done, qint64 total) = 0;
    // What the bar's count does not tell (the bytes, the speed, the time
    // left); empty says nothing. Stage::None empties it too.
    virtual void showProgressNote(const QString& note) = 0;
    // Opens a file or folder with the desktop's default application; false
    // when the desktop could not. An opener that began and found no
    // application says so later, through onOpenFailed.
    virtual bool openPath(const QString& path) = 0;

    // From the event loop: the opener of path gave up.
    std::function<void(const QString& path)> onOpenFailed;
};

} // namespace qb
