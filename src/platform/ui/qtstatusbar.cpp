#include "platform/ui/qtstatusbar.h"

#include "platform/ui/framepacer.h"
#include "platform/ui/japanesefont.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStatusBar>

#include <algorithm>

namespace qb {

namespace {

// Panels 1 and 2 show as much of their text as fits, cut with "…", and the
// whole text as their tooltip while it is cut.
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
        // A count after kana ("ファイル9/10個", "…ています　847 KB") would
        // otherwise draw in another font than the text around it.
        if (panel <= 2)
            setFont(inJapaneseFamily(font()));
    }

    // Panels 1 and 2 show a new text when fit() cuts it, after the panels
    // are laid out for it.
    void setFullText(const QString& text)
    {
        full_ = text;
        if (panel_ > 2)
            fit();
    }
    const QString& fullText() const { return full_; }
    // The width that shows the whole text.
    int wholeWidth() const
    {
        return fontMetrics().horizontalAdvance(full_) + 2 * (indent() + frameWidth()) + 2;
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        fit();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && port_->onPanelClick)
            port_->onPanelClick(panel_);
    }

public:
    void fit()
    {
        // The switches' two characters are state, shown as they are.
        if (panel_ > 2) {
            if (text() != full_)
                setText(full_);
            return;
        }
        const int room = contentsRect().width() - 2 * indent();
        // Panel 2's URL or folder is cut at its start: its end names the
        // file. Its label ("URL： ") stays whole before it.
        const QString label = panel_ == 2 ? labelOf(full_) : QString();
        const int left = room - fontMetrics().horizontalAdvance(label);
        const QString shown = label
            + fontMetrics().elidedText(
                full_.mid(label.size()), panel_ == 2 ? Qt::ElideLeft : Qt::ElideRight, std::max(left, 0));
        if (shown != text())
            setText(shown);
        setToolTip(shown == full_ ? QString() : full_);
    }

private:
    // The text up to and with its first "： ", when it has one.
    static QString labelOf(const QString& text)
    {
        const qsizetype colon = text.indexOf(QStringLiteral(u"： "));
        return colon < 0 ? QString() : text.left(colon + 2);
    }

    int panel_;
    QtStatusBar* port_;
    QString full_;
};

} // namespace

// Lays the panels out by hand so that long texts and a narrow window never
// push the window wider. Panels 3 to 5 keep their widths; panel 1 takes what
// its whole text needs of the rest, down to its own width, and panel 2 what is
// left, down to its minimum.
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
        for (std::size_t i = 2; i < labels.size(); ++i)
            if (!labels[i]->isHidden())
                fixed += widths[i];
        const bool firstShown = !labels[0]->isHidden();
        const bool secondShown = !labels[1]->isHidden();
        const int room = width() - fixed;
        int first = 0;
        if (firstShown) {
            // It grows at once and shrinks back only once its text fits its own
            // width, so that panel 2 does not jump with every new message.
            const int need = labels[0]->wholeWidth();
            if (need > firstWidth || need <= widths[0])
                firstWidth = std::max(need, widths[0]);
            first = std::max(widths[0], std::min(firstWidth, room - (secondShown ? secondMinimum : 0)));
        }
        const int second = std::max(secondMinimum, room - first);
        int x = 0;
        const int h = height();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (labels[i]->isHidden())
                continue;
            const int w = i == 0 ? first : i == 1 ? second : widths[i];
            labels[i]->setGeometry(x, 0, w, h);
            x += w;
        }
    }

    std::array<PanelLabel*, 5> labels {};
    std::array<int, 5> widths { 265, 368, 33, 27, 28 };
    int secondMinimum = 220;
    int firstWidth = 0; // what panel 1 last asked for

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
};

QtStatusBar::QtStatusBar(QStatusBar* bar, QObject* parent, Timer* frames)
    : QObject(parent)
    , panels_(new StatusPanels(this, bar))
    , pacer_(new FramePacer(
          bar, [this] { showTexts(); }, frames, this))
{
    panels_->setObjectName(QStringLiteral("sbStatusBarPanels"));
    bar->addWidget(panels_, 1);
}

QLabel* QtStatusBar::label(int panel) const
{
    pacer_->flush();
    if (!panels_ || panel < 1 || panel > 5)
        return nullptr;
    return panels_->labels[static_cast<std::size_t>(panel - 1)];
}

void QtStatusBar::setText(int panel, const QString& text)
{
    if (panel < 1 || panel > 5)
        return;
    texts_[static_cast<std::size_t>(panel - 1)] = text;
    pacer_->request();
}

void QtStatusBar::flush()
{
    pacer_->flush();
}

// The texts as they are now; measuring and cutting them takes a layout of
// the panels, done once for however many texts came since the last frame.
void QtStatusBar::showTexts()
{
    if (!panels_)
        return;
    bool cut = false;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        PanelLabel* l = panels_->labels[i];
        if (l->fullText() == texts_[i])
            continue;
        l->setFullText(texts_[i]);
        cut = cut || i < 2;
    }
    if (!cut)
        return;
    panels_->arrange();
    panels_->labels[0]->fit();
    panels_->labels[1]->fit();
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
