/*
 * Lets the user pick a folder by typing a path, walking a folder list or switching drives. User
 * actions change one FolderChooser, mostly through the chooser functions, and refresh() then
 * paints the widgets from it; typing writes straight into the model and needs no repaint. The
 * window is non-modal and deletes itself on close, and a guarded pointer keeps it to one at a
 * time.
 */
#include "collector/ui/storefolderdialog.h"

#include "collector/storefolder.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace qb::collector {

namespace {

// Positions are laid out in twips, 15 to a pixel, and scaled up when the
// style's controls are taller than the layout assumed.
constexpr double kTwipsPerPixel = 15.0;

class StoreFolderDialog : public QDialog {
public:
    StoreFolderDialog(Ctx& ctx, QWidget* parent)
        : QDialog(
            parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
        , ctx_(ctx)
        , model_(makeFolderChooser())
    {
        setObjectName(QStringLiteral("frmFileGet"));
        // Closing destroys the dialog, which also resets openChooser to null, so the next call
        // builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
        setModal(false);
        setWindowTitle(QString());

        auto* label1 = new QLabel(QStringLiteral(u"ﾌｫﾙﾀﾞ(&F):"), this);
        label1->setObjectName(QStringLiteral("Label1"));
        txtFolder_ = new QLineEdit(this);
        txtFolder_->setObjectName(QStringLiteral("txtFolder"));
        label1->setBuddy(txtFolder_);
        dirDisp_ = new QListWidget(this);
        dirDisp_->setObjectName(QStringLiteral("dirDisp"));
        auto* label2 = new QLabel(QStringLiteral(u"ﾄﾞﾗｲﾌﾞ(&V):"), this);
        label2->setObjectName(QStringLiteral("Label2"));
        drvDisp_ = new QComboBox(this);
        drvDisp_->setObjectName(QStringLiteral("drvDisp"));
        label2->setBuddy(drvDisp_);
        auto* btnOK = new QPushButton(QStringLiteral("OK"), this);
        btnOK->setObjectName(QStringLiteral("btnOK"));
        btnOK->setDefault(true);
        auto* btnCancel = new QPushButton(QStringLiteral(u"ｷｬﾝｾﾙ"), this);
        btnCancel->setObjectName(QStringLiteral("btnCancel"));
        auto* btnNew = new QPushButton(QStringLiteral(u"新規ﾌｫﾙﾀﾞ"), this);
        btnNew->setObjectName(QStringLiteral("btnNew"));

        // The text is for display; the item data keeps the path as the model spells it, which
        // refresh() looks up with findData().
        for (const QString& d : model_.drives)
            drvDisp_->addItem(QDir::toNativeSeparators(d), d);

        // The layout gives the drive box 300 twips, or 20 pixels. If the style wants 26, f is 1.3
        // and a height of 330 twips becomes 22 * 1.3 = 28.6, rounded to 29. A smaller control
        // leaves f at 1.
        const double f = std::max(1.0, drvDisp_->sizeHint().height() / (300.0 / kTwipsPerPixel));
        const auto place = [f](QWidget* w, int x, int y, int width, int height) {
            const auto px = [f](int twips) { return static_cast<int>(twips / kTwipsPerPixel * f + 0.5); };
            w->setGeometry(px(x), px(y), px(width), px(height));
        };
        place(label1, 120, 20, 1275, 330);
        place(txtFolder_, 120, 240, 4455, 280);
        place(dirDisp_, 120, 600, 2955, 1770);
        place(label2, 120, 2450, 1380, 225);
        place(drvDisp_, 120, 2660, 2955, 300);
        place(btnOK, 3240, 720, 1335, 325);
        place(btnCancel, 3240, 1130, 1335, 325);
        place(btnNew, 3240, 1530, 1335, 325);
        setFixedSize(
            static_cast<int>(4650 / kTwipsPerPixel * f), static_cast<int>(3045 / kTwipsPerPixel * f));

        // The chooser functions are handed only the model, so it has to follow each edit of the
        // text.
        connect(txtFolder_, &QLineEdit::textChanged, this, [this](const QString& t) { model_.pathBox = t; });
        connect(dirDisp_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            if (item)
                browse(item->data(Qt::UserRole).toString());
        });
        // activated fires only on a user's choice, not when refresh() sets the index.
        connect(drvDisp_, &QComboBox::activated, this, [this](int i) {
            chooserDriveChanged(ctx_, model_, drvDisp_->itemData(i).toString());
            refresh();
        });
        connect(btnNew, &QPushButton::clicked, this, [this] {
            chooserNewFolder(ctx_, model_);
            refresh();
        });
        connect(btnOK, &QPushButton::clicked, this, [this] {
            // When the choice is not accepted, the window stays open and shows whatever the model
            // holds now.
            if (chooserOk(ctx_, model_))
                close();
            else
                refresh();
        });
        connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

        chooserLoad(ctx_, model_);
        refresh();
    }

private:
    void browse(const QString& path)
    {
        chooserSetFolder(ctx_, model_, path);
        refresh();
    }

    // Shows the model; the widgets' own signals stay quiet meanwhile.
    void refresh()
    {
        const QSignalBlocker b1(txtFolder_), b2(dirDisp_), b3(drvDisp_);
        // Setting the same text again would still move the cursor to the end.
        if (txtFolder_->text() != model_.pathBox)
            txtFolder_->setText(model_.pathBox);
        // A drive missing from the box gives -1, and the earlier selection stays.
        const int d = drvDisp_->findData(model_.drive);
        if (d >= 0)
            drvDisp_->setCurrentIndex(d);
        // This deletes the item whose activation may have led here, so browse() gets the path as a
        // string and the item must not be used afterwards.
        dirDisp_->clear();
        if (model_.folder.isEmpty())
            return;
        // Each row carries its full path in UserRole, since the shown text may be just ".." or a
        // bare name.
        auto* here = new QListWidgetItem(QDir::toNativeSeparators(model_.folder), dirDisp_);
        here->setData(Qt::UserRole, model_.folder);
        const QString up = parentFolder(model_.folder);
        if (!up.isEmpty()) {
            auto* item = new QListWidgetItem(QStringLiteral(".."), dirDisp_);
            item->setData(Qt::UserRole, up);
        }
        for (const QString& sub : subfoldersOf(model_.folder)) {
            auto* item = new QListWidgetItem(QDir(sub).dirName(), dirDisp_);
            item->setData(Qt::UserRole, sub);
        }
        dirDisp_->setCurrentItem(here);
    }

    // Held by reference, so the context must outlive the window.
    Ctx& ctx_;
    FolderChooser model_;
    QLineEdit* txtFolder_ = nullptr;
    QListWidget* dirDisp_ = nullptr;
    QComboBox* drvDisp_ = nullptr;
};

QPointer<QDialog> openChooser;

} // namespace

void showStoreFolderDialog(Ctx& ctx, QWidget* parent)
{
    if (openChooser) {
        openChooser->raise();
        openChooser->activateWindow();
        return;
    }
    auto* dlg = new StoreFolderDialog(ctx, parent);
    openChooser = dlg;
    dlg->show();
}

} // namespace qb::collector
