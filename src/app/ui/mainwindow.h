#pragma once

#include "app/house.h"
#include "app/layout.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "platform/qtclock.h"
#include "platform/qtpagefetcher.h"
#include "platform/qtsocket.h"
#include "platform/qttextfetcher.h"
#include "platform/qttimer.h"
#include "platform/qtuserstore.h"
#include "platform/ui/qtcommands.h"
#include "tools/urlhistory.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QToolBar;
class QTreeWidget;

namespace qb {

class OptionsDialog;
class QtFileList;
class QtPrompt;
class QtCredentialsPrompt;
class QtShell;
class QtStatusBar;
class QtTreeView;
class SplitterStrip;
class UrlBox;

// Where the main window finds its files; empty fields mean the program's own.
struct MainWindowSetup {
    QString appFolder; // the program's folder
    QString userConfigFolder; // the per-user configuration folder
    QString userStorePath; // an INI file instead of the platform's per-user store
};

// frmMain: owns the one state and the ports, and hands every event to the
// operation that handles it.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowSetup& setup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    Shared& state() { return house_->s; }
    House& house() { return *house_; }

    // The load step (once), then the window appears.
    void load();
    void start();

    // Runs a command as its menu item does.
    void runCommand(Command c);
    // Runs the command of a toolbar button key; any other key does nothing.
    void runButton(const QString& key);
    // mnuFileClose: cancel the page reads, then close.
    void closeCommand();
    // The URL typed into the URL box and Enter pressed.
    void enterUrl(const QString& url);
    // The URL in the box; one typed without a scheme is completed there first.
    QString urlInBox();
    // Open with the file already chosen.
    void openLinkFileAt(const QString& path);

    QtTreeView& treePort() { return *treePort_; }
    QtFileList& listPort() { return *listPort_; }
    QtStatusBar& statusPort() { return *statusPort_; }
    QtCommands& commands() { return commands_; }
    QMenu* popupMenu() const { return popup_; }
    OptionsDialog* optionsDialog() const { return options_; }

    // The layout in twips as last applied, for the splitter.
    layout::Rect treeRect() const { return treeTw_; }
    layout::Rect listRect() const { return listTw_; }
    layout::Rect splitterRect() const { return splitterTw_; }
    int windowWidthTwips() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpNetwork();
    void startCrawlAt(QString url);
    void buildMenus();
    void buildToolBar();
    void buildViews();
    void connectWidgets();
    void applyPlacement(const Placement& p);
    Placement currentPlacement() const;
    void arrange(int splitterX);
    void applyRects();
    void splitterPressed();
    void splitterMoved(int x);
    void splitterReleased();
    void showPopup(PopupView view, PopupAt at);
    void noteLoaded(QWidget* w);
    void showHistory(const std::optional<tools::HistoryView>& h);
    void unloadOtherWindows();
    void silencePorts();
    bool handleEnter(QObject* watched, QEvent* event);

    MainWindowSetup setup_;

    // Qt ports of the platform.
    QtTimer urlTimer_, fileTimer_, watchdog_, stallTimer_, drainTimer_;
    QtClock clock_;
    QtPageFetcher fetcher_;
    QtTextFetcher robotsFetcher_;
    std::array<QtSocket, collector::kSocketCount> sockets_;
    std::unique_ptr<QtUserStore> store_;

    // Widgets, owned by the window.
    QToolBar* toolBar_ = nullptr;
    UrlBox* cmbURL_ = nullptr;
    QComboBox* cmbType_ = nullptr;
    QProgressBar* prgBar_ = nullptr;
    QWidget* central_ = nullptr;
    QTreeWidget* treView_ = nullptr;
    QTreeWidget* lstView_ = nullptr;
    SplitterStrip* imgSplitter_ = nullptr;
    QWidget* picSplitter_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* popupOpenFile_ = nullptr;
    QAction* popupOpenFolder_ = nullptr;
    OptionsDialog* options_ = nullptr; // loaded, hidden, from the load step on
    // The program's other windows in the order they were loaded (first shown).
    std::vector<QPointer<QWidget>> loadedWindows_;

    // Widget ports.
    std::unique_ptr<QtTreeView> treePort_;
    std::unique_ptr<QtFileList> listPort_;
    std::unique_ptr<QtStatusBar> statusPort_;
    std::unique_ptr<QtPrompt> prompt_;
    QtCredentialsPrompt* signInPrompt_ = nullptr; // a child
    std::unique_ptr<QtShell> shell_;
    QtCommands commands_;

    // The state and the operations' contexts, over the ports above.
    std::unique_ptr<House> house_;

    // Layout, in twips.
    layout::Rect treeTw_ { 0, 0, 4005, 5160 };
    layout::Rect splitterTw_ { 3960, 0, layout::kSplitterWidth, 5025 };
    layout::Rect listTw_ { 4080, 0, 3930, 4920 };
    layout::Rect dragBarTw_ {};

    // The placement as restored: kept exact while the window has not moved.
    Placement restored_;
    QRect restoredPx_;

    bool loaded_ = false;

    // The Enter key seen last, so that its way up the parent chain counts once.
    const QEvent* enterEvent_ = nullptr;
    QPointer<QObject> enterReceiver_;
};

} // namespace qb
