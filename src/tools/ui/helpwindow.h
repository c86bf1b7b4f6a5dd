#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace qb::tools {

// The program's own help: Japanese pages bundled as resources, read in a
// browser with back, forward and the index.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner = nullptr);

    QTextBrowser* browser() const { return browser_; }

    // The index page, where the window opens.
    static QUrl indexUrl();

private:
    QTextBrowser* browser_ = nullptr;
};

// mnuHelpIndex: opens the help window of owner on its index, or raises the one
// already open as it is. It closes with its owner.
HelpWindow* showHelp(QWidget* owner);

} // namespace qb::tools
