/*
 * Keeps the window's geometry in twips and turns it into pixels for Qt. The rectangles in twips
 * are the master copy: arrange() fills them from a splitter position and applyRects() sets the
 * widgets from them. A splitter drag runs through press, move and release, and shifts only the
 * drag bar until the release rearranges the views.
 */
#include "app/ui/mainwindow.h"

#include "app/ui/splitterstrip.h"
#include "app/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

// The window's place and size, and the arrangement of the views inside it.
namespace qb {

int MainWindow::windowWidthTwips() const
{
    return twips::fromPxX(this, width());
}

void MainWindow::applyPlacement(const Placement& p)
{
    restored_ = p;
    int w = twips::toPxX(this, layout::windowWidthFor(static_cast<int>(p.width)));
    int h = std::max(twips::toPxY(this, p.height), minimumSizeHint().height());
    int x = twips::toPxX(this, p.left);
    int y = twips::toPxY(this, p.top);

    // A stored place on no screen (one that is gone, or a bad value) would hide the window.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        // The size limit is the whole virtual desktop, so a window spread over two screens keeps
        // its width.
        const QRect desk = primary->availableVirtualGeometry();
        w = std::min(w, std::max(desk.width(), minimumWidth()));
        h = std::min(h, std::max(desk.height(), minimumSizeHint().height()));
        bool onScreen = false;
        for (const QScreen* sc : QGuiApplication::screens()) {
            const QRect seen = sc->availableGeometry().intersected(QRect(x, y, w, h));
            // A window showing only a 40 pixel strip on each screen counts as lost and is centred
            // below.
            if (seen.width() >= 48 && seen.height() >= 24)
                onScreen = true;
        }
        if (!onScreen) {
            const QRect avail = primary->availableGeometry();
            x = avail.x() + std::max(0, (avail.width() - w) / 2);
            y = avail.y() + std::max(0, (avail.height() - h) / 2);
        }
    }
    resize(w, h);
    move(x, y);
    // Read back from the window, since Qt may have raised the size to its minimum;
    // currentPlacement() compares against this.
    restoredPx_ = QRect(pos(), size());
}

Placement MainWindow::currentPlacement() const
{
    const QRect now(pos(), size());
    // Pixels converted back to twips may be rounded, so an unmoved window returns the very values
    // it was given.
    if (now == restoredPx_)
        return restored_;
    return { double(twips::fromPxX(this, now.x())), double(twips::fromPxY(this, now.y())),
        double(twips::fromPxX(this, now.width())), double(twips::fromPxY(this, now.height())) };
}

void MainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    const int tw = windowWidthTwips();
    const int wanted = layout::windowWidthFor(tw);
    // This re-enters the handler; resizing to the size already held raises no event, so the calls
    // end once the pixel width settles.
    if (wanted != tw)
        resize(twips::toPxX(this, wanted), height());
}

void MainWindow::arrange(int splitterX)
{
    const int statusH = statusBar()->isHidden() ? 0 : statusBar()->height();
    layout::Frame f;
    f.windowWidth = windowWidthTwips();
    // The central widget excludes the status bar, so its height is added: 400 and 20 pixels give
    // the twips of 420.
    f.innerHeight = twips::fromPxY(this, central_->height() + statusH);
    f.statusHeight = twips::fromPxY(this, statusH);
    f.viewTop = 0;

    const layout::Arrangement a = layout::arrange(splitterX, f);
    treeTw_.width = a.treeWidth;
    splitterTw_.left = a.splitterLeft;
    // An empty optional means that this edge keeps its last value.
    if (a.listLeft)
        listTw_.left = *a.listLeft;
    if (a.listWidth)
        listTw_.width = *a.listWidth;
    if (a.listTop)
        listTw_.top = *a.listTop;
    if (a.treeHeight)
        treeTw_.height = *a.treeHeight;
    if (a.listHeight)
        listTw_.height = *a.listHeight;
    if (a.splitterTop)
        splitterTw_.top = *a.splitterTop;
    if (a.splitterHeight)
        splitterTw_.height = *a.splitterHeight;
    treeTw_.top = f.viewTop;
    applyRects();
}

void MainWindow::applyRects()
{
    // Edges are converted, not sizes, so that neighbours meet without rounding gaps.
    const auto px = [this](const layout::Rect& r) {
        const int l = twips::toPxX(this, r.left);
        const int t = twips::toPxY(this, r.top);
        return QRect(l, t, std::max(0, twips::toPxX(this, r.left + r.width) - l),
            std::max(0, twips::toPxY(this, r.top + r.height) - t));
    };
    treView_->setGeometry(px(treeTw_));
    lstView_->setGeometry(px(listTw_));
    imgSplitter_->setGeometry(px(splitterTw_));
    if (picSplitter_->isVisible())
        picSplitter_->setGeometry(px(dragBarTw_));
}

void MainWindow::splitterPressed()
{
    dragBarTw_ = layout::dragBarAtPress(splitterTw_);
    dragBarTw_.height = std::max(0, dragBarTw_.height);
    // Shown before applyRects(), which places the drag bar only while it is visible.
    picSplitter_->show();
    picSplitter_->raise();
    applyRects();
}

void MainWindow::splitterMoved(int x)
{
    if (!imgSplitter_->isMoving())
        return;
    dragBarTw_.left = layout::dragBarLeft(splitterTw_.left, twips::fromPxX(this, x), windowWidthTwips());
    applyRects();
}

void MainWindow::splitterReleased()
{
    // The drag bar's last place becomes the new splitter position.
    arrange(dragBarTw_.left);
    picSplitter_->hide();
}

} // namespace qb
