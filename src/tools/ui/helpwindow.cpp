#include "tools/ui/helpwindow.h"

#include "platform/ui/icons.h"

#include <QAction>
#include <QKeySequence>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// The pages live in a static library: they are pulled in by name, outside any
// namespace.
static void initHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace qb::tools {

namespace {

const QString kObjectName = QStringLiteral("helpWindow");

// Beside the owner when the screen has room, so that both can be read at
// once; otherwise a little below and right of its corner.
void placeBeside(QWidget* w, QWidget* owner)
{
    if (!owner || !owner->isVisible() || !owner->screen())
        return;
    const QRect screen = owner->screen()->availableGeometry();
    const QRect frame = owner->frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (at.x() + w->width() > screen.right())
        at = frame.topLeft() + QPoint(48, 48);
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() - w->width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() - w->height())));
    w->move(at);
}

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
        // The index is titled as the help itself: its name once, not twice.
        const QString help = QStringLiteral(u"クイルバロウ ヘルプ");
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() || title == help ? help : help + QStringLiteral(" - ") + title);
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
    if (!w) {
        w = new HelpWindow(owner);
        placeBeside(w, owner);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace qb::tools
