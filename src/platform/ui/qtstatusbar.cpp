#include "platform/ui/qtstatusbar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

#include <algorithm>

namespace qb {

namespace {

class PanelLabel : public QLabel {
public:
    PanelLabel(int panel, QtStatusBar* port, QWidget* parent)
        : QLabel(parent)
        , panel_(panel)
        , port_(port)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setTextFormat(Qt::PlainText);
        setIndent(3);
        setObjectName(QStringLiteral("sbPanel%1").arg(panel));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && port_->onPanelClick)
            port_->onPanelClick(panel_);
    }

private:
    int panel_;
    QtStatusBar* port_;
};

} // namespace

// Lays the panels out by hand so that long texts and a narrow window never
// push the window wider.
class StatusPanels : public QWidget {
public:
    StatusPanels(QtStatusBar* port, QWidget* parent)
        : QWidget(parent)
    {
        for (int i = 0; i < 5; ++i)
            labels[static_cast<std::size_t>(i)] = new PanelLabel(i + 1, port, this);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        int w = 0;
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (!labels[i]->isHidden())
                w += i == 1 ? secondMinimum : widths[i];
        return { w, labels[0]->sizeHint().height() };
    }
    QSize minimumSizeHint() const override { return { 0, labels[0]->sizeHint().height() }; }

    void arrange()
    {
        int fixed = 0;
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (i != 1 && !labels[i]->isHidden())
                fixed += widths[i];
        int x = 0;
        const int h = height();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (labels[i]->isHidden())
                continue;
            const int w = i == 1 ? std::max(secondMinimum, width() - fixed) : widths[i];
            labels[i]->setGeometry(x, 0, w, h);
            x += w;
        }
    }

    std::array<QLabel*, 5> labels {};
    std::array<int, 5> widths { 265, 368, 33, 27, 28 };
    int secondMinimum = 220;

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
};

QtStatusBar::QtStatusBar(QStatusBar* bar, QObject* parent)
    : QObject(parent)
    , panels_(new StatusPanels(this, bar))
{
    panels_->setObjectName(QStringLiteral("sbStatusBarPanels"));
    bar->addWidget(panels_, 1);
}

QLabel* QtStatusBar::label(int panel) const
{
    if (!panels_ || panel < 1 || panel > 5)
        return nullptr;
    return panels_->labels[static_cast<std::size_t>(panel - 1)];
}

void QtStatusBar::setText(int panel, const QString& text)
{
    if (panel < 1 || panel > 5)
        return;
    texts_[static_cast<std::size_t>(panel - 1)] = text;
    if (QLabel* l = label(panel))
        l->setText(text);
}

QString QtStatusBar::text(int panel) const
{
    if (panel < 1 || panel > 5)
        return {};
    return texts_[static_cast<std::size_t>(panel - 1)];
}

void QtStatusBar::setPanelVisible(int panel, bool visible)
{
    QLabel* l = label(panel);
    if (!l || l->isHidden() == !visible)
        return;
    l->setHidden(!visible);
    panels_->arrange();
    panels_->updateGeometry();
}

bool QtStatusBar::isPanelVisible(int panel) const
{
    const QLabel* l = label(panel);
    return l && !l->isHidden();
}

void QtStatusBar::setWidths(const std::array<int, 5>& widths, int secondMinimum)
{
    if (!panels_)
        return;
    panels_->widths = widths;
    panels_->secondMinimum = secondMinimum;
    panels_->arrange();
    panels_->updateGeometry();
}

} // namespace qb
