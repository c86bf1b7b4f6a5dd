#include "tools/ui/helpwindow.h"

#include "platform/ui/icons.h"

#include <QAction>
#include <QKeySequence>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

// The pages live in a static library: they are pulled in by name, outside any
// namespace.
static void initHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace qb::tools {

namespace {

const QString kObjectName = QStringLiteral("helpWindow");

} // namespace

QUrl HelpWindow::indexUrl()
{
    return QUrl(QStringLiteral("qrc:/help/index.html"));
}

HelpWindow::HelpWindow(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    static const bool ready = (initHelpResources(), true);
    (void)ready;

    setObjectName(kObjectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral(u"クイルバロウ ヘルプ"));
    resize(720, 600);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("helpToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Links to the web leave for the desktop's browser; the help's own pages stay here.
    browser_->setOpenExternalLinks(true);

    QAction* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral(u"戻る"));
    back->setShortcut(QKeySequence::Back);
    back->setEnabled(false);
    QAction* forward
        = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral(u"進む"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    QAction* home = bar->addAction(icons::image(QStringLiteral("imgHelp")), QStringLiteral(u"目次"));
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(home, &QAction::triggered, browser_, &QTextBrowser::home);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral(u"クイルバロウ ヘルプ")
                                       : QStringLiteral(u"クイルバロウ ヘルプ - ") + title);
    });

    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_);

    browser_->setSource(indexUrl());
}

HelpWindow* showHelp(QWidget* owner)
{
    HelpWindow* w = nullptr;
    if (owner)
        w = owner->findChild<HelpWindow*>(kObjectName, Qt::FindDirectChildrenOnly);
    if (!w)
        w = new HelpWindow(owner);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace qb::tools
