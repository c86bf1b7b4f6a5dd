#include "app/ui/mainwindow.h"

#include "app/storing.h"
#include "app/toolbar.h"
#include "app/ui/optionsdialog.h"
#include "app/ui/twips.h"
#include "app/ui/urlbox.h"
#include "collector/progress.h"
#include "collector/storefolder.h"
#include "collector/ui/storefolderdialog.h"
#include "crawler/crawlcontrol.h"
#include "platform/ui/icons.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qttreeview.h"
#include "tools/help.h"
#include "tools/linkfile.h"
#include "tools/ui/helpwindow.h"
#include "tools/ui/renbandialog.h"
#include "tools/urlhistory.h"
#include "views/listinteractions.h"
#include "views/storedfiles.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

namespace qb {

namespace {

// One row of the menu tables below; the name becomes the action's object name, and an empty
// shortcut leaves the item without a key.
struct MenuItem {
    Command command;
    const char* name;
    const char16_t* caption;
    QKeySequence shortcut;
};

} // namespace

void MainWindow::buildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("tbToolBar"));
    toolBar_->setObjectName(QStringLiteral("tbToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);

    for (const toolbar::Button& b : toolbar::kButtons) {
        const QString key = b.key.toString();
        const QString tip = b.tip.toString();
        QAction* a = toolBar_->addAction(icons::image(b.image.toString()), tip);
        a->setObjectName(key);
        a->setToolTip(tip);
        // The action and its button widget share the key as object name; buildMenus() still finds
        // the right one because it searches for a QAction by type.
        toolBar_->widgetForAction(a)->setObjectName(key);
        // The key is captured by value, since the loop's local string is gone by the time the
        // button is pressed.
        connect(a, &QAction::triggered, this, [this, key] { runButton(key); });
        if (b.separatorAfter)
            toolBar_->addSeparator();
    }

    cmbURL_ = new UrlBox(toolBar_);
    cmbURL_->setObjectName(QStringLiteral("cmbURL"));
    cmbURL_->setFixedWidth(twips::toPxX(this, 4695));
    toolBar_->addWidget(cmbURL_);

    cmbType_ = new QComboBox(toolBar_);
    cmbType_->setObjectName(QStringLiteral("cmbType"));
    cmbType_->setEditable(false);
    cmbType_->setMinimumContentsLength(4);
    // 855 twips is the lower bound; a style or font that needs more room for four characters gets
    // it, so the entries are not cut off.
    cmbType_->setFixedWidth(std::max(twips::toPxX(this, 855), cmbType_->minimumSizeHint().width()));
    // An empty widget of fixed width serves as the gap between two controls; the same is done
    // before the progress bar.
    QWidget* gap = new QWidget(toolBar_);
    gap->setFixedWidth(twips::toPxX(this, 45));
    toolBar_->addWidget(gap);
    toolBar_->addWidget(cmbType_);

    prgBar_ = new QProgressBar(toolBar_);
    prgBar_->setObjectName(QStringLiteral("prgBar"));
    prgBar_->setRange(0, 16);
    prgBar_->setValue(0);
    prgBar_->setTextVisible(false);
    prgBar_->setFixedSize(twips::toPxX(this, 600), twips::toPxY(this, 300));
    QWidget* gap2 = new QWidget(toolBar_);
    gap2->setFixedWidth(twips::toPxX(this, 45));
    toolBar_->addWidget(gap2);
    toolBar_->addWidget(prgBar_);
}

void MainWindow::buildMenus()
{
    // The numbers in separatorsAfter are zero-based item positions: { 2, 4 } in the file menu puts
    // a line after the third item and another after the fifth. Inserting an item means shifting
    // the numbers behind it.
    struct Menu {
        const char* name;
        const char16_t* caption;
        std::initializer_list<MenuItem> items;
        std::initializer_list<int> separatorsAfter;
    };
    const Menu menus[] = {
        { "mnuFile", u"ファイル(&F)",
            {
                { Command::FileOpen, "mnuFileOpen", u"開く(&O)", QKeySequence(Qt::CTRL | Qt::Key_O) },
                { Command::FileSave, "mnuFileSave", u"上書き保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S) },
                { Command::FileAdd, "mnuFileAdd", u"名前を付けて保存(&A)",
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) },
                { Command::FileFolder, "mnuFileFolder", u"格納ﾌｫﾙﾀﾞ(&F)", {} },
                { Command::FileBegin, "mnuFileBegin", u"格納開始(&K)", {} },
                { Command::FileClose, "mnuFileClose", u"閉じる(&C)", QKeySequence(Qt::CTRL | Qt::Key_Q) },
            },
            { 2, 4 } },
        { "mnuView", u"表示(&V)",
            {
                { Command::ViewNew, "mnuViewNew", u"更新(&N)", QKeySequence(Qt::Key_F5) },
                { Command::ViewStop, "mnuViewStop", u"停止(&S)", QKeySequence(Qt::Key_Escape) },
                { Command::ViewAdd, "mnuViewAdd", u"URL追加(&A)", {} },
                { Command::ViewDelete, "mnuViewDelete", u"URL削除(&D)", {} },
            },
            { 1 } },
        { "mnuTool", u"ツール(&T)",
            {
                { Command::ToolOption, "mnuToolOption", u"設定(&O)", {} },
                { Command::ToolRenban, "mnuToolRenban", u"連番指定(&R)", {} },
            },
            {} },
        { "mnuHelp", u"ヘルプ(&H)",
            {
                { Command::HelpIndex, "mnuHelpIndex", u"ﾄﾋﾟｯｸの検索(&I)", QKeySequence(Qt::Key_F1) },
                { Command::HelpVersion, "mnuHelpVersion", u"ﾊﾞｰｼﾞｮﾝ情報(&A)", {} },
            },
            { 0 } },
    };

    menuBar()->setObjectName(QStringLiteral("mnuBar"));
    for (const Menu& m : menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf16(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        int i = 0;
        for (const MenuItem& item : m.items) {
            QAction* a = menu->addAction(QString::fromUtf16(item.caption));
            a->setObjectName(QString::fromLatin1(item.name));
            if (!item.shortcut.isEmpty())
                a->setShortcut(item.shortcut);
            // Copied out of the table, which is local to this function, because the lambda runs
            // long after the table has gone.
            const Command c = item.command;
            connect(a, &QAction::triggered, this, [this, c] { runCommand(c); });
            // Registered without a button at first; the loop over the toolbar buttons below adds
            // the command again with both actions.
            commands_.add(c, a, nullptr);
            if (std::find(m.separatorsAfter.begin(), m.separatorsAfter.end(), i) != m.separatorsAfter.end())
                menu->addSeparator();
            ++i;
        }
    }

    // Pair the toolbar buttons with their menu items.
    for (const toolbar::Button& b : toolbar::kButtons) {
        // Needs the menu items registered above, as menuItem() supplies the other half of the
        // pair. A key without an action in the toolbar is skipped and its menu item stays
        // registered alone.
        if (QAction* button = toolBar_->findChild<QAction*>(b.key.toString()))
            commands_.add(b.command, commands_.menuItem(b.command), button);
    }

    // The pop-up menu of the tree and the list, not in the menu bar.
    popup_ = new QMenu(QStringLiteral(u"ｼｮｰﾄｶｯﾄﾒﾆｭｰ"), this);
    popup_->setObjectName(QStringLiteral("mnuMenu"));
    QAction* copy = popup_->addAction(QStringLiteral(u"URLｺﾋﾟｰ(&C)"));
    copy->setObjectName(QStringLiteral("mnuMenuURLCopy"));
    // Goes straight to the views' operation, which works on the selection at the time of the
    // click.
    connect(copy, &QAction::triggered, this, [this] { views::copySelectedUrl(house_->views); });
    popup_->addSeparator();
    popupOpenFile_ = popup_->addAction(QStringLiteral(u"ファイルを開く(&O)"));
    popupOpenFile_->setObjectName(QStringLiteral("mnuMenuFileOpen"));
    connect(popupOpenFile_, &QAction::triggered, this, [this] { views::openMenuFile(house_->views); });
    popupOpenFolder_ = popup_->addAction(QStringLiteral(u"フォルダを開く(&F)"));
    popupOpenFolder_->setObjectName(QStringLiteral("mnuMenuFolderOpen"));
    connect(popupOpenFolder_, &QAction::triggered, this, [this] { views::openMenuFolder(house_->views); });
}

// Opens the pop-up for the tree or the list. A mouse request takes the row or node that was
// pressed and the cursor's position; any other request takes the current row or node and the point
// the view's port names. The entries are enabled or greyed before the menu appears.
void MainWindow::showPopup(PopupView view, PopupAt at)
{
    if (!popup_)
        return;
    const bool list = view == PopupView::List;
    const bool mouse = at == PopupAt::Mouse;
    const views::MenuTargets t = list
        ? views::listMenuOpened(house_->views, mouse ? listPort_->pressedRow() : listPort_->currentRow())
        : views::treeMenuOpened(house_->views, mouse ? treePort_->pressedNode() : treePort_->currentNode());
    // An empty path means there is nothing to open, so the entry is greyed; file and folder are
    // judged separately.
    popupOpenFile_->setEnabled(!t.file.isEmpty());
    popupOpenFolder_->setEnabled(!t.folder.isEmpty());
    const QPoint where = mouse ? QCursor::pos() : list ? listPort_->menuPoint() : treePort_->menuPoint();
    popup_->popup(where);
}

void MainWindow::runButton(const QString& key)
{
    if (const std::optional<Command> c = toolbar::commandForButton(key))
        runCommand(*c);
}

// Refills the URL box from a history operation's result. An empty result leaves the list and the
// typed text as they were.
void MainWindow::showHistory(const std::optional<tools::HistoryView>& h)
{
    if (!h)
        return;
    cmbURL_->clear();
    cmbURL_->addItems(h->entries);
    // Filling an empty combo box selects its first entry. Clearing that selection also clears the
    // edit text, so the text has to be set last.
    cmbURL_->setCurrentIndex(-1);
    cmbURL_->setEditText(h->text);
}

void MainWindow::runCommand(Command c)
{
    House& h = *house_;
    switch (c) {
    case Command::FileFolder:
        collector::showStoreFolderDialog(h.collector, this);
        break;
    case Command::FileBegin:
        beginStoring(h);
        collector::showStoringProgress(h.collector);
        break;
    case Command::FileClose:
        closeCommand();
        break;
    case Command::ViewNew:
        crawler::startCrawl(h.crawler, urlInBox());
        break;
    case Command::ViewStop:
        stopRun(h);
        break;
    case Command::ToolOption:
        if (options_)
            options_->showCurrent();
        break;
    case Command::HelpIndex:
        tools::showHelp(this);
        break;
    case Command::HelpVersion:
        tools::showVersion(h.tools);
        break;
    case Command::FileOpen:
        if (tools::openLinkFile(h.tools))
            cmbURL_->setEditText(h.s.table.links[0].url);
        break;
    case Command::FileSave:
        tools::saveLinkFile(h.tools);
        break;
    case Command::FileAdd:
        if (tools::saveLinkFileAs(h.tools))
            collector::saveFolderSettings(h.collector);
        break;
    case Command::ViewAdd:
        showHistory(tools::addHistoryUrl(h.tools, cmbURL_->currentText()));
        break;
    case Command::ViewDelete:
        showHistory(tools::deleteHistoryUrl(h.tools, cmbURL_->currentText()));
        break;
    case Command::ToolRenban:
        tools::showRenbanDialog(h.tools, this, [this] { cmbType_->setCurrentText(house_->s.fileType); });
        break;
    }
    // What the command set going is delivered before the window's next turn.
    h.mail.drain();
}

} // namespace qb
