#include "app/ui/mainwindow.h"

#include "app/netsetup.h"
#include "app/ui/optionsdialog.h"
#include "app/ui/splitterstrip.h"
#include "app/ui/twips.h"
#include "app/ui/urlbox.h"
#include "app/wiring.h"
#include "base/settings.h"
#include "base/switches.h"
#include "base/urlkind.h"
#include "base/vocab.h"
#include "collector/attemptend.h"
#include "crawler/crawlcontrol.h"
#include "crawler/scanjob.h"
#include "platform/netstack.h"
#include "platform/ui/listwidget.h"
#include "platform/ui/qtcredentialsprompt.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qtprompt.h"
#include "platform/ui/qtshell.h"
#include "platform/ui/qtstatusbar.h"
#include "platform/ui/qttreeview.h"
#include "tools/linkfile.h"
#include "views/filelist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>

namespace qb {

namespace {

// Status panel widths in twips; panel 2 grows and keeps at least its minimum.
constexpr std::array<int, 5> kPanelWidths { 3980, 5520, 500, 400, 420 };
constexpr int kFolderPanelMinimum = 3300;

} // namespace

MainWindow::MainWindow(const MainWindowSetup& setup, QWidget* parent)
    : QMainWindow(parent)
    , setup_(setup)
    , store_(setup.userStorePath.isEmpty() ? std::make_unique<QtUserStore>()
                                           : std::make_unique<QtUserStore>(setup.userStorePath))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(crawler::kCaption);
    setMinimumWidth(twips::toPxX(this, layout::kMinWindowWidth));

    buildViews();
    buildToolBar();
    buildMenus();

    prompt_ = std::make_unique<QtPrompt>(this);
    // A server's or a proxy's request for a password is asked in the window.
    signInPrompt_ = new QtCredentialsPrompt(this);
    NetStack::shared().setCredentialsPrompt(signInPrompt_);
    shell_ = std::make_unique<QtShell>(this, prgBar_);
    house_ = std::make_unique<House>(Ports { urlTimer_, fileTimer_, watchdog_, stallTimer_, clock_, fetcher_,
        robotsFetcher_, { &sockets_[0], &sockets_[1], &sockets_[2], &sockets_[3] }, *store_, *prompt_,
        *shell_, *treePort_, *listPort_, *statusPort_, commands_, drainTimer_ });
    setSwitches(house_->s, *statusPort_, house_->s.sw);
    connectPorts(*house_, WindowHooks { [this](PopupView v, PopupAt at) { showPopup(v, at); } });
    connectWidgets();

    // The window previews keys: Enter anywhere in it starts a crawl.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    silencePorts();
    if (NetStack::shared().credentialsPrompt() == signInPrompt_)
        NetStack::shared().setCredentialsPrompt(nullptr);
}

void MainWindow::silencePorts()
{
    for (QtTimer* t : { &urlTimer_, &fileTimer_, &watchdog_, &stallTimer_, &drainTimer_ }) {
        t->setEnabled(false);
        t->onTick = nullptr;
    }
    fetcher_.onProgress = nullptr;
    fetcher_.onComplete = nullptr;
    robotsFetcher_.cancel();
    robotsFetcher_.onDone = nullptr;
    for (QtSocket& sock : sockets_) {
        sock.onConnected = nullptr;
        sock.onData = nullptr;
        sock.onRemoteClose = nullptr;
        sock.onError = nullptr;
    }
    treePort_->onNodeClick = nullptr;
    treePort_->onNodeCheck = nullptr;
    treePort_->onMouseDown = nullptr;
    treePort_->onMenuKey = nullptr;
    listPort_->onHeaderClick = nullptr;
    listPort_->onItemCheck = nullptr;
    listPort_->onItemClick = nullptr;
    listPort_->onMouseDown = nullptr;
    listPort_->onItemOpen = nullptr;
    listPort_->onMenuKey = nullptr;
    listPort_->tipOf = nullptr;
    statusPort_->onPanelClick = nullptr;
}

void MainWindow::buildViews()
{
    central_ = new QWidget(this);
    central_->setObjectName(QStringLiteral("central"));
    setCentralWidget(central_);

    imgSplitter_ = new SplitterStrip(central_);
    imgSplitter_->setObjectName(QStringLiteral("imgSplitter"));

    treView_ = new QTreeWidget(central_);
    treView_->setObjectName(QStringLiteral("treView"));
    lstView_ = new ListWidget(central_);
    lstView_->setObjectName(QStringLiteral("lstView"));
    // The strip lies under the views: it is grabbed in the gap between them.
    imgSplitter_->lower();

    picSplitter_ = new QWidget(central_);
    picSplitter_->setObjectName(QStringLiteral("picSplitter"));
    picSplitter_->setAutoFillBackground(true);
    QPalette grey = picSplitter_->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    picSplitter_->setPalette(grey);
    picSplitter_->hide();

    treePort_ = std::make_unique<QtTreeView>(treView_);
    listPort_ = std::make_unique<QtFileList>(lstView_);

    statusBar()->setObjectName(QStringLiteral("sbStatusBar"));
    statusPort_ = std::make_unique<QtStatusBar>(statusBar());
    std::array<int, 5> widths {};
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = twips::toPxX(this, kPanelWidths[i]);
    statusPort_->setWidths(widths, twips::toPxX(this, kFolderPanelMinimum));
    statusPort_->setText(panel::Message, QString());
    statusPort_->setText(panel::Folder, panel::FolderPrefix);

    central_->installEventFilter(this);
}

void MainWindow::connectWidgets()
{
    connect(cmbURL_, &UrlBox::entryChosen, this, [this](const QString& text) {
        crawler::startCrawl(house_->crawler, text);
        house_->mail.drain();
    });
    connect(cmbType_, &QComboBox::currentTextChanged, this,
        [this](const QString& text) { house_->s.fileType = text; });
    connect(cmbType_, &QComboBox::activated, this, [this](int index) {
        const QString text = cmbType_->itemText(index);
        house_->s.fileType = text;
        views::typeBoxClicked(house_->views, text);
    });

    connect(imgSplitter_, &SplitterStrip::pressed, this, &MainWindow::splitterPressed);
    connect(imgSplitter_, &SplitterStrip::moved, this, &MainWindow::splitterMoved);
    connect(imgSplitter_, &SplitterStrip::released, this, &MainWindow::splitterReleased);
}

void MainWindow::load()
{
    if (loaded_)
        return;
    loaded_ = true;

    house_->s.str.appFolder
        = setup_.appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : setup_.appFolder;
    const QString userConfig = setup_.userConfigFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        : setup_.userConfigFolder;
    house_->s.str.settingsPath = settings::locate(house_->s.str.appFolder, userConfig);

    applyPlacement(readPlacement(*store_));
    if (QLayout* l = layout())
        l->activate();
    arrange(splitterTw_.left);

    // The list: report view, "名前" a 3.5th of its width, "URL" as wide as the list.
    lstView_->setColumnWidth(0, twips::toPxX(this, listTw_.width / 3.5));
    lstView_->setColumnWidth(1, twips::toPxX(this, listTw_.width));

    const QStringList history = loadMainState(*house_);
    setUpNetwork();
    cmbURL_->clear();
    cmbURL_->addItems(history);
    cmbURL_->setCurrentIndex(-1);
    cmbURL_->setEditText(QString());

    cmbType_->clear();
    cmbType_->addItems(fileTypeNames());
    cmbType_->setCurrentIndex(0);
    house_->s.fileType = cmbType_->currentText();

    // The options dialog is loaded with the settings just read, and stays loaded.
    options_ = new OptionsDialog(*house_, this);
    noteLoaded(options_);
}

// The options' proxy and cookie file on the stack; a cookie file that
// cannot be read, or has bad lines, is told in a box.
void MainWindow::setUpNetwork()
{
    NetStack& net = NetStack::shared();
    net::useProxy(net, house_->s.str.proxy);
    if (const auto complaint = net::loadCookies(net, house_->s.str.cookieFile).complaint) {
        house_->ports.prompt.beep();
        house_->ports.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, crawler::kCaption, *complaint);
    }
}

void MainWindow::start()
{
    load();
    show();
    // Ready for a start URL to be typed.
    cmbURL_->setFocus();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == central_ && event->type() == QEvent::Resize)
        arrange(splitterTw_.left);
    else if (event->type() == QEvent::KeyPress)
        handleEnter(watched, event);
    else if (event->type() == QEvent::Show && watched->isWidgetType())
        noteLoaded(static_cast<QWidget*>(watched));
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::handleEnter(QObject* watched, QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || !loaded_)
        return false;
    // A key meant for an open drop-down list or a modal box is theirs.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    // An unused key travels up to the parents: the same press, seen again.
    auto* first = qobject_cast<QWidget*>(enterReceiver_.data());
    if (event == enterEvent_ && first && w != first && w->isAncestorOf(first))
        return false;
    enterEvent_ = event;
    enterReceiver_ = w;
    // Enter on a row of the list opens the row's file instead.
    if (listPort_->takesEnter(w))
        return false;
    // The crawl starts once the key has been delivered: a message box of the
    // start must not open a nested event loop in the middle of that delivery.
    QMetaObject::invokeMethod(
        this,
        [this] {
            enterEvent_ = nullptr;
            startCrawlAt(urlInBox());
        },
        Qt::QueuedConnection);
    return true;
}

void MainWindow::closeCommand()
{
    cancelReadsForClose(*house_);
    close();
}

QString MainWindow::urlInBox()
{
    const QString text = cmbURL_->currentText();
    const QString url = withDefaultScheme(text);
    if (url == text.trimmed())
        return text;
    cmbURL_->setEditText(url);
    return url;
}

void MainWindow::enterUrl(const QString& url)
{
    cmbURL_->setEditText(url);
    startCrawlAt(cmbURL_->currentText());
}

// A URL's "user:pass@" answers its host's sign-in and leaves the URL, so that
// the history, the tree and the link file never hold the password. A new
// crawl may be asked again where an answer was wrong or declined.
void MainWindow::startCrawlAt(QString url)
{
    NetStack& net = NetStack::shared();
    net.signIn().forgetRefusals();
    if (const std::optional<Credentials> c = net::takeUserInfo(url)) {
        net.signIn().give(QUrl(url).host(), *c);
        cmbURL_->setEditText(url);
    }
    crawler::enterPressed(house_->crawler, url);
    house_->mail.drain();
}

void MainWindow::openLinkFileAt(const QString& path)
{
    if (tools::loadLinkFile(house_->tools, path))
        cmbURL_->setEditText(house_->s.table.links[0].url);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // Transfers end with the window; their partial files go with them, but for those a later run resumes.
    collector::abandonAllTransfers(house_->collector);
    // A page on a worker is not waited for; what it finds is dropped.
    crawler::dropScan(house_->crawler);
    unloadOtherWindows();
    writePlacement(*store_, currentPlacement(), isMinimized());
    // Nothing may tick for a window that is gone.
    for (QtTimer* t : { &urlTimer_, &fileTimer_, &watchdog_, &stallTimer_, &drainTimer_ })
        t->setEnabled(false);
    e->accept();
}

namespace {

// A window of the program's own that shutdown unloads: not a main window,
// not a pop-up, tool tip or the splash (which goes by itself).
bool isOtherWindow(const QWidget* w)
{
    if (!w->isWindow() || qobject_cast<const MainWindow*>(w))
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

} // namespace

void MainWindow::noteLoaded(QWidget* w)
{
    if (!isOtherWindow(w))
        return;
    std::erase_if(loadedWindows_, [](const QPointer<QWidget>& p) { return p.isNull(); });
    for (const QPointer<QWidget>& p : loadedWindows_)
        if (p == w)
            return;
    loadedWindows_.push_back(w);
}

void MainWindow::unloadOtherWindows()
{
    // Most recently loaded first; then any shown window that was never seen loading.
    const std::vector<QPointer<QWidget>> loaded = loadedWindows_;
    for (auto it = loaded.crbegin(); it != loaded.crend(); ++it) {
        if (QWidget* w = it->data())
            w->close();
    }
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (isOtherWindow(w) && !w->isHidden())
            w->close();
    // The options dialog is unloaded, not only hidden: nothing of it outlives the window.
    delete options_;
    options_ = nullptr;
    loadedWindows_.clear();
}

} // namespace qb
