/*
 * Lays out the start-up window, runs the start-up work in its constructor and later hands over to
 * the main window. That work is complete before the timer is armed, so the callback in showMain_
 * can rely on it. The timer and outside callers share finish, and finished_ lets just the first
 * call through.
 */
#include "app/ui/splash.h"

#include "app/startup.h"
#include "app/ui/twips.h"
#include "base/version.h"
#include "crawler/decode.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace qb {

namespace {

// In twips, so the window grows with the resolution: at 96 dpi it is 315 by 214 pixels and the
// shadow offset is 2.
constexpr int kWidthTw = 4725;
constexpr int kHeightTw = 3210;
constexpr int kShadowTw = 30;
const QColor kBackground(0xC0, 0xC0, 0xFF); // &H00FFC0C0& is blue-green-red

// The label is sized to its text in the given font before it returns, since callers place things
// by its width. A later change of text needs another adjustSize.
QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
    const QColor& color, int leftTw, int topTw)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->adjustSize();
    l->move(twips::toPxX(parent, leftTw), twips::toPxY(parent, topTw));
    return l;
}

} // namespace

Splash::Splash(Shared& s, std::function<void()> showMain, int delayMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , showMain_(std::move(showMain))
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(twips::toPxX(this, kWidthTw), twips::toPxY(this, kHeightTw));

    QFont title(QStringLiteral("Times New Roman"));
    title.setStyleHint(QFont::Serif);
    title.setPointSizeF(27.75);
    title.setBold(true);
    title.setItalic(true);
    // The shadow first, so the name draws over it; the name is centred.
    QLabel* shadow = addLabel(this, QStringLiteral("lblProductShadow"), QStringLiteral("Quillbarrow"), title,
        QColor(0x80, 0x80, 0x80), 0, 720 + kShadowTw);
    QLabel* name = addLabel(this, QStringLiteral("lblProduct"), QStringLiteral("Quillbarrow"), title,
        QColor(0x00, 0x00, 0x80), 0, 720);
    // Centring needs the measured width, and the shadow takes its x from the result, so this order
    // matters.
    name->move((width() - name->width()) / 2, name->y());
    shadow->move(name->x() + twips::toPxX(this, kShadowTw), shadow->y());

    QFont small = font();
    small.setPointSizeF(9.75);
    small.setBold(true);
    QLabel* caption = addLabel(
        this, QStringLiteral("lblVersionCaption"), QStringLiteral("Version"), small, Qt::black, 2400, 2280);
    QLabel* version = addLabel(this, QStringLiteral("lblVersion"), QString(), small, Qt::black, 0, 2280);
    version->setText(QString::fromLatin1(kVersion));
    version->adjustSize();
    // QRect::right() is the last pixel inside, hence the 1. A caption at 160, 50 wide, ends at
    // 209; with a gap of 6 the number starts at 216.
    version->move(caption->geometry().right() + 1 + twips::toPxX(this, 90), caption->y());

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }

    splashLoad(s);
    crawler::buildJisToSjis();

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Splash::finish);
    timer_.start(delayMs);
}

void Splash::finish()
{
    timer_.stop();
    if (finished_)
        return;
    // Set before the callback, so a nested call returns at once and finished() already answers
    // true during the handover.
    finished_ = true;
    // The main window first, so the program never runs without a window.
    if (showMain_)
        showMain_();
    close();
}

void Splash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    // A thin raised edge: light above and left, dark below and right.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, the dark lines take the two corners they share with the light ones.
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace qb
