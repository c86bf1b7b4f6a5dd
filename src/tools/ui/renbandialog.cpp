/*
 * Builds the non-modal dialog that takes a sample URL and a range, and hands the three texts to
 * renbanOk unparsed. Each number row pairs a free text box with an UpDown whose callback writes
 * into that box; only the box is read on OK. An open dialog is found again by its object name, and
 * it deletes itself on closing, so typed values are not kept between uses.
 */
#include "tools/ui/renbandialog.h"

#include "tools/renban.h"

#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::tools {

namespace {

// A spin button without a box of its own: it counts 0..100 and hands each new
// value on; the text box beside it stays free to type into.
class UpDown : public QWidget {
public:
    // changed must hold a callable, since step calls it without a test.
    UpDown(QWidget* parent, std::function<void(int)> changed)
        : QWidget(parent)
        , changed_(std::move(changed))
    {
        auto* up = new QToolButton(this);
        up->setObjectName(QStringLiteral("up"));
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton(this);
        down->setObjectName(QStringLiteral("down"));
        down->setArrowType(Qt::DownArrow);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // Auto-repeat makes a held button go on emitting clicked, one step each time. As the
        // buttons take no focus, the cursor stays in the text box.
        for (QToolButton* b : { up, down }) {
            b->setAutoRepeat(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedSize(16, 11);
            col->addWidget(b);
        }
        connect(up, &QToolButton::clicked, this, [this] { step(1); });
        connect(down, &QToolButton::clicked, this, [this] { step(-1); });
    }
    int value() const { return value_; }

private:
    void step(int d)
    {
        // At a limit the clamp gives the old value back and nothing is handed on: pressing down at
        // 0 leaves the text box as it is, while the first press up writes 1.
        const int v = std::clamp(value_ + d, kMin, kMax);
        if (v == value_)
            return;
        value_ = v;
        changed_(v);
    }
    static constexpr int kMin = 0;
    static constexpr int kMax = 100;
    int value_ = 0;
    std::function<void(int)> changed_;
};

class RenbanDialog : public QDialog {
public:
    // ctx is kept by reference and used on OK, after the code that opened the dialog has returned,
    // so it must outlive the dialog. CustomizeWindowHint drops the default title-bar buttons; the
    // title and close button are then asked for one by one.
    RenbanDialog(Ctx& ctx, QWidget* parent, std::function<void()> applied)
        : QDialog(parent,
            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                | Qt::WindowCloseButtonHint)
        , ctx_(ctx)
        , applied_(std::move(applied))
    {
        setObjectName(QStringLiteral("frmRenban"));
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(false);
        setWindowTitle(QStringLiteral(u"連番指定"));

        auto* label1 = new QLabel(QStringLiteral(u"サンプルURL入力"), this);
        label1->setObjectName(QStringLiteral("Label1"));
        txtURL_ = new QLineEdit(this);
        txtURL_->setObjectName(QStringLiteral("txtURL"));
        txtURL_->setMinimumWidth(360);
        label1->setBuddy(txtURL_);

        auto* frame = new QGroupBox(QStringLiteral(u"連番指定"), this);
        frame->setObjectName(QStringLiteral("Frame1"));
        auto* grid = new QGridLayout(frame);
        txtMin_ = numberRow(frame, grid, 0, QStringLiteral(u"最小値"), QStringLiteral("Min"));
        txtMax_ = numberRow(frame, grid, 1, QStringLiteral(u"最大値"), QStringLiteral("Max"));
        grid->setColumnStretch(3, 1);

        auto* btnOK = new QPushButton(QStringLiteral("OK"), this);
        btnOK->setObjectName(QStringLiteral("btnOK"));
        btnOK->setDefault(true);
        auto* btnCancel = new QPushButton(QStringLiteral(u"ｷｬﾝｾﾙ"), this);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        connect(btnOK, &QPushButton::clicked, this, &RenbanDialog::ok);
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

        auto* buttons = new QVBoxLayout;
        buttons->addWidget(btnOK);
        buttons->addWidget(btnCancel);
        buttons->addStretch(1);
        auto* lower = new QHBoxLayout;
        lower->addWidget(frame, 1);
        lower->addLayout(buttons);
        auto* all = new QVBoxLayout(this);
        all->addWidget(label1);
        all->addWidget(txtURL_);
        all->addLayout(lower);
        // The window takes its size hint and cannot be resized by the user, so the widgets' own
        // widths decide how wide it is.
        all->setSizeConstraint(QLayout::SetFixedSize);
        txtURL_->setFocus();
    }

private:
    QLineEdit* numberRow(
        QWidget* frame, QGridLayout* grid, int row, const QString& caption, const QString& role)
    {
        auto* label = new QLabel(caption, frame);
        // Label1 is the URL caption, so rows 0 and 1 give Label2 and Label3; role Min gives txtMin
        // and updMin.
        label->setObjectName(QStringLiteral("Label%1").arg(row + 2));
        auto* text = new QLineEdit(frame);
        text->setObjectName(QStringLiteral("txt") + role);
        text->setFixedWidth(80);
        label->setBuddy(text);
        auto* spin = new UpDown(frame, [text](int v) { text->setText(QString::number(v)); });
        spin->setObjectName(QStringLiteral("upd") + role);
        grid->addWidget(label, row, 0);
        grid->addWidget(text, row, 1);
        grid->addWidget(spin, row, 2);
        return text;
    }

    void ok()
    {
        if (!renbanOk(ctx_, txtURL_->text(), txtMin_->text(), txtMax_->text()))
            return;
        // The callback is optional, and calling an empty std::function would throw.
        if (applied_)
            applied_();
        close();
    }

    Ctx& ctx_;
    std::function<void()> applied_;
    QLineEdit* txtURL_ = nullptr;
    QLineEdit* txtMin_ = nullptr;
    QLineEdit* txtMax_ = nullptr;
};

} // namespace

void showRenbanDialog(Ctx& ctx, QWidget* parent, std::function<void()> applied)
{
    // RenbanDialog has no Q_OBJECT, so findChild cannot look for its own type and goes by QDialog
    // and name. With a null parent nothing is searched and each call opens a new dialog.
    if (auto* open = parent ? parent->findChild<QDialog*>(QStringLiteral("frmRenban")) : nullptr) {
        // The open dialog keeps the callback it was made with; the one passed to this call is
        // dropped.
        open->raise();
        open->activateWindow();
        return;
    }
    auto* d = new RenbanDialog(ctx, parent, std::move(applied));
    d->show();
    d->activateWindow(); // ready for the sample URL to be typed
}

} // namespace qb::tools
