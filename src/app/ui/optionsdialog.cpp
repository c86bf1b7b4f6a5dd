/*
 * Edits a copy of the program's options in a modeless dialog and hands it back only when OK is
 * pressed. The constructor builds the controls frame by frame and then calls load, which needs
 * them in place because it writes through their pointers. Two tables pair option fields with spin
 * boxes, so that building, load and accept walk the same rows by the same index. Data goes from
 * options::current into the controls and, in accept, from the controls into a fresh Choice that
 * options::apply receives. Between those two points an edit lives only in the widgets, so Cancel
 * has nothing to undo.
 */
#include "app/ui/optionsdialog.h"

#include "app/options.h"
#include "base/settings.h"
#include "platform/proxychoice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace qb {

namespace {

// A spin box whose value changes only by its arrows (buttons, keys, wheel):
// its text cannot be typed into, so it cannot leave the range.
class StepOnlySpin : public QSpinBox {
public:
    StepOnlySpin(
        const settings::OptionSpec& option, const QString& name, const QString& textName, QWidget* parent)
        : QSpinBox(parent)
    {
        setObjectName(name);
        setRange(option.lowest, option.highest);
        setSingleStep(1);
        // At the highest value a further step up stays there instead of jumping to the lowest.
        setWrapping(false);
        setAlignment(Qt::AlignRight);
        lineEdit()->setReadOnly(true);
        lineEdit()->setObjectName(textName);
    }
};

// One option and its spin box. The member pointer names a field of Options without an object, so
// the same row serves specOf for the range, load for reading and accept for writing.
struct SpinRow {
    int Options::*field;
    const char16_t* label;
    const char* spin;
    const char* text;
};

// Row i belongs to spins_[i], and spin(i) promises this order to callers. The loops run to the
// table's length while spins_ holds three pointers, so a new row needs a larger array as well.
const SpinRow kRows[] = {
    { &Options::level, u"最大ﾘﾝｸ階層", "updLevel", "txtLevel" },
    { &Options::retry, u"最大ﾘﾄﾗｲ回数", "updRetry", "txtRetry" },
    { &Options::multi, u"ﾌｧｲﾙ取得多重度", "updMulti", "txtMulti" },
};

// The minimum size of a stored picture: typed or stepped, 0 reads "制限なし".
const SpinRow kMinRows[] = {
    { &Options::minKb, u"容量(KB)", "updMinKB", "txtMinKB" },
    { &Options::minWidth, u"幅(ﾋﾟｸｾﾙ)", "updMinWidth", "txtMinWidth" },
    { &Options::minHeight, u"高さ(ﾋﾟｸｾﾙ)", "updMinHeight", "txtMinHeight" },
};

} // namespace

// CustomizeWindowHint switches off the default title bar buttons, so just the hints listed beside
// it count.
OptionsDialog::OptionsDialog(House& h, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , h_(h)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(options::kTitle);
    setModal(false);

    auto* numbers = new QGroupBox(QStringLiteral(u"数値設定"), this);
    numbers->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(numbers);
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const SpinRow& r = kRows[i];
        auto* label = new QLabel(QString::fromUtf16(r.label), numbers);
        // Counts from 1: rows 0 to 2 become Label1 to Label3, and courtesyFrame goes on with
        // Label4.
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        spins_[i] = new StepOnlySpin(
            settings::specOf(r.field), QString::fromLatin1(r.spin), QString::fromLatin1(r.text), numbers);
        label->setBuddy(spins_[i]);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(spins_[i], static_cast<int>(i), 1);
    }

    auto* sites = new QGroupBox(QStringLiteral(u"他サイトへのリンク"), this);
    sites->setObjectName(QStringLiteral("Frame3"));
    auto* siteRow = new QHBoxLayout(sites);
    auto* group = new QButtonGroup(this);
    const char16_t* captions[] = { u"無視しない", u"無視する" };
    for (std::size_t i = 0; i < ignore_.size(); ++i) {
        ignore_[i] = new QRadioButton(QString::fromUtf16(captions[i]), sites);
        ignore_[i]->setObjectName(QStringLiteral("optIgnore%1").arg(i));
        // The id equals the array index: 0 is "do not ignore", 1 is "ignore", the mapping load and
        // accept rely on.
        group->addButton(ignore_[i], static_cast<int>(i));
        siteRow->addWidget(ignore_[i]);
    }

    grid->setColumnStretch(0, 1);
    // These two run ahead of their place in the layout because they create delay_ and minSpins_,
    // which the width pass below dereferences. The other two frames hold no spin box and can be
    // built when they are added.
    QWidget* courtesy = courtesyFrame();
    QWidget* minimum = minimumFrame();
    // Every spin box as wide as the widest: they line up across the frames.
    std::vector<QSpinBox*> all(spins_.begin(), spins_.end());
    all.push_back(delay_);
    all.insert(all.end(), minSpins_.begin(), minSpins_.end());
    // The size hint allows for the special text as well as the numbers, so a minimum box with its
    // words for 0 may set the width for the rest. Hints of 50, 50 and 80 pixels would make each
    // box 80 wide.
    int spinWidth = 0;
    for (QSpinBox* spin : all)
        spinWidth = std::max(spinWidth, spin->sizeHint().width());
    for (QSpinBox* spin : all)
        spin->setFixedWidth(spinWidth);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral(u"ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &OptionsDialog::accept);
    // The close button and Escape end in reject too. The edits stay in the hidden controls until
    // showCurrent loads them afresh.
    connect(cancel, &QPushButton::clicked, this, &OptionsDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout(this);
    top->addWidget(numbers);
    top->addWidget(sites);
    top->addWidget(courtesy);
    top->addWidget(picturesFrame());
    top->addWidget(minimum);
    top->addWidget(networkFrame());
    top->addLayout(buttons);
    // A fixed border: the dialog keeps the size its contents need.
    top->setSizeConstraint(QLayout::SetFixedSize);

    load();
}

// The delay between two requests to one host, and robots.txt.
QWidget* OptionsDialog::courtesyFrame()
{
    auto* frame = new QGroupBox(QStringLiteral(u"サイトへの配慮"), this);
    frame->setObjectName(QStringLiteral("Frame4"));
    auto* grid = new QGridLayout(frame);
    auto* label = new QLabel(QStringLiteral(u"同一ﾎｽﾄへの間隔(秒)"), frame);
    label->setObjectName(QStringLiteral("Label4"));
    delay_ = new StepOnlySpin(
        settings::specOf(&Options::delay), QStringLiteral("updDelay"), QStringLiteral("txtDelay"), frame);
    label->setBuddy(delay_);
    robots_ = new QCheckBox(QStringLiteral(u"robots.txt に従う"), frame);
    robots_->setObjectName(QStringLiteral("chkRobots"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(delay_, 0, 1);
    // Row 1, column 0, one row high and two columns wide: the caption may run on below the spin
    // box.
    grid->addWidget(robots_, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    return frame;
}

// Which of an image's sizes are stored.
QWidget* OptionsDialog::picturesFrame()
{
    auto* frame = new QGroupBox(QStringLiteral(u"画像"), this);
    frame->setObjectName(QStringLiteral("Frame5"));
    auto* row = new QHBoxLayout(frame);
    allSizes_ = new QCheckBox(QStringLiteral(u"全サイズを格納"), frame);
    allSizes_->setObjectName(QStringLiteral("chkAllSizes"));
    row->addWidget(allSizes_);
    return frame;
}

// Pictures below these are not stored; each 0 = no minimum.
QWidget* OptionsDialog::minimumFrame()
{
    auto* frame = new QGroupBox(QStringLiteral(u"最小サイズ"), this);
    frame->setObjectName(QStringLiteral("Frame6"));
    auto* grid = new QGridLayout(frame);
    for (std::size_t i = 0; i < std::size(kMinRows); ++i) {
        const settings::OptionSpec& option = settings::specOf(kMinRows[i].field);
        auto* label = new QLabel(QString::fromUtf16(kMinRows[i].label), frame);
        auto* spin = new QSpinBox(frame);
        spin->setObjectName(QString::fromLatin1(kMinRows[i].spin));
        // lineEdit() is protected in QSpinBox and this is a plain one, so its edit field is found
        // as a child instead.
        if (auto* edit = spin->findChild<QLineEdit*>())
            edit->setObjectName(QString::fromLatin1(kMinRows[i].text));
        spin->setRange(option.lowest, option.highest);
        // Steps add to whatever was typed: 15 goes to 25, not to 20. A step past either end stops
        // at the range's limit.
        spin->setSingleStep(10);
        spin->setAlignment(Qt::AlignRight);
        // Qt shows this text in place of the range's lowest value, whichever number that is, so it
        // is true only while option.lowest is 0.
        spin->setSpecialValueText(QStringLiteral(u"制限なし"));
        label->setBuddy(spin);
        minSpins_[i] = spin;
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(spin, static_cast<int>(i), 1);
    }
    grid->setColumnStretch(0, 1);
    return frame;
}

// The proxy (host:port, empty: the system's) and a browser's cookies.txt.
QWidget* OptionsDialog::networkFrame()
{
    auto* frame = new QGroupBox(QStringLiteral(u"ネットワーク"), this);
    frame->setObjectName(QStringLiteral("Frame7"));
    auto* grid = new QGridLayout(frame);
    auto* proxyLabel = new QLabel(QStringLiteral(u"プロキシ"), frame);
    proxy_ = new QLineEdit(frame);
    proxy_->setObjectName(QStringLiteral("txtProxy"));
    proxy_->setPlaceholderText(QStringLiteral(u"ホスト:ポート"));
    proxy_->setToolTip(QStringLiteral(u"空欄ならシステムの設定（環境変数 http_proxy など）に従います"));
    proxyLabel->setBuddy(proxy_);
    auto* cookieLabel = new QLabel(QStringLiteral(u"Cookie ファイル"), frame);
    cookieFile_ = new QLineEdit(frame);
    cookieFile_->setObjectName(QStringLiteral("txtCookies"));
    cookieFile_->setPlaceholderText(QStringLiteral(u"cookies.txt"));
    cookieFile_->setToolTip(QStringLiteral(u"ブラウザが書き出した cookies.txt。空欄なら使いません"));
    cookieLabel->setBuddy(cookieFile_);
    auto* browse = new QPushButton(QStringLiteral(u"参照..."), frame);
    browse->setObjectName(QStringLiteral("btnCookies"));
    // A focused button in a dialog normally takes over Return. Without this, Return here would
    // open the file dialog; now it goes to the default button, OK.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &OptionsDialog::browseCookieFile);
    grid->addWidget(proxyLabel, 0, 0);
    // Spans columns 1 and 2, so the field reaches as far right as the browse button below it.
    grid->addWidget(proxy_, 0, 1, 1, 2);
    grid->addWidget(cookieLabel, 1, 0);
    grid->addWidget(cookieFile_, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);
    return frame;
}

// Changes the text only; the option follows when accept reads the box.
void OptionsDialog::browseCookieFile()
{
    const QString now = cookieFile_->text().trimmed();
    // Starts where the present entry lies. A relative one is resolved against the working
    // directory: data/cookies.txt under /work gives /work/data.
    const QString folder = now.isEmpty() ? h_.s.str.appFolder : QFileInfo(now).absolutePath();
    const auto chosen = h_.ports.prompt.openFileName(
        folder, { QStringLiteral(u"Cookie ファイル (*.txt)"), QStringLiteral(u"すべてのファイル (*)") });
    if (chosen)
        cookieFile_->setText(QDir::toNativeSeparators(*chosen));
}

// setValue clamps to the box's range, so a number outside it appears as the nearest limit, and OK
// then writes that limit back.
void OptionsDialog::load()
{
    const options::Choice c = options::current(h_.s);
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        spins_[i]->setValue(c.opt.*kRows[i].field);
    delay_->setValue(c.opt.delay);
    robots_->setChecked(c.opt.robots);
    allSizes_->setChecked(c.opt.allSizes);
    for (std::size_t i = 0; i < std::size(kMinRows); ++i)
        minSpins_[i]->setValue(c.opt.*kMinRows[i].field);
    // The two buttons exclude each other, so checking the right one also clears the other.
    ignore_[c.ignoreOtherSites ? 1 : 0]->setChecked(true);
    proxy_->setText(c.proxy);
    // Shown with the platform's separators; accept turns them back, so on Windows
    // C:/data/cookies.txt reads C:\data\cookies.txt only in the box.
    cookieFile_->setText(QDir::toNativeSeparators(c.cookieFile));
}

// A call while the dialog is open must not reload, or it would wipe edits not yet confirmed; it
// just brings the window forward.
void OptionsDialog::showCurrent()
{
    if (!isVisible())
        load();
    show();
    raise();
    activateWindow();
}

// Collects, checks, closes, then applies. The working copy is local, so the early return on a bad
// proxy leaves the options in effect as they were.
void OptionsDialog::accept()
{
    // Starting from the present options keeps the value of a field that has no control here.
    options::Choice c = options::current(h_.s);
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        c.opt.*kRows[i].field = spins_[i]->value();
    c.opt.delay = delay_->value();
    c.opt.robots = robots_->isChecked();
    c.opt.allSizes = allSizes_->isChecked();
    for (std::size_t i = 0; i < std::size(kMinRows); ++i)
        c.opt.*kMinRows[i].field = minSpins_[i]->value();
    c.ignoreOtherSites = ignore_[1]->isChecked();
    // Trimmed before the check below: blanks alone become empty, skip the parse and count as no
    // proxy entered.
    c.proxy = proxy_->text().trimmed();
    c.cookieFile = QDir::fromNativeSeparators(cookieFile_->text().trimmed());
    // A proxy that cannot be used is said so, and the dialog stays open.
    QString why;
    if (!c.proxy.isEmpty() && !proxy::parse(c.proxy, &why)) {
        h_.ports.prompt.beep();
        h_.ports.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, options::kTitle, why);
        proxy_->setFocus();
        proxy_->selectAll();
        return;
    }
    // Closed first: a box saying the file could not be written comes after it.
    QDialog::accept();
    options::apply(h_, c);
}

} // namespace qb
