#include "platform/ui/qtprompt.h"

#include "platform/ui/japanesefont.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace qb {

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A filter whose patterns are "*.*" means every file, as it does where such
// filters come from; here it would hide names without a dot.
void allFilesForStarDotStar(QFileDialog& d)
{
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [&d](const QString& filter) {
        if (!filter.endsWith(QStringLiteral("(*.*)")))
            return;
        // A dialog that holds no such model, as when the system's own file dialog is used, keeps
        // its filtering unchanged.
        if (auto* model = d.findChild<QFileSystemModel*>())
            model->setNameFilters({ QStringLiteral("*") });
    });
}

// Returns the one chosen path, or nullopt when the dialog is cancelled or yields no name. The
// empty folder needs its own test: QDir of an empty path means the current directory, which
// exists, so the home folder would not be used.
std::optional<QString> runFileDialog(QFileDialog& d, const QString& folder, const QStringList& filters)
{
    d.setDirectory(folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder);
    d.setNameFilters(filters);
    allFilesForStarDotStar(d);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = d.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace

// The parent is held as a QPointer: once that window is destroyed it reads null, and later dialogs
// open without a parent.
QtPrompt::QtPrompt(QWidget* parent)
    : parent_(parent)
{
}

void QtPrompt::beep()
{
    QApplication::beep();
}

MsgResult QtPrompt::message(MsgIcon icon, MsgButtons buttons, const QString& title, const QString& text)
{
    // Texts join their lines with CR LF; the label breaks at LF alone.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(boxIcon(icon), title, shown, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    // Lines indented alike before kana, kanji and Latin (the version box).
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setFont(inJapaneseFamily(label->font()));
    // The button texts of the system's Japanese boxes.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* retry = nullptr;
    QPushButton* cont = nullptr;
    switch (buttons) {
    case MsgButtons::Ok:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        break;
    case MsgButtons::OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral(u"キャンセル"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        break;
    case MsgButtons::CancelRetryContinue:
        // One role for all three keeps them in this order whatever the style's button layout.
        cancel = box.addButton(QStringLiteral(u"キャンセル"), QMessageBox::ActionRole);
        retry = box.addButton(QStringLiteral(u"再試行(&T)"), QMessageBox::ActionRole);
        cont = box.addButton(QStringLiteral(u"続行(&C)"), QMessageBox::ActionRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        break;
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == retry)
        return MsgResult::Retry;
    if (clicked && clicked == cont)
        return MsgResult::Continue;
    if (clicked && clicked == ok)
        return MsgResult::Ok;
    // Closed without a choice: the box's way out.
    return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

std::optional<QString> QtPrompt::openFileName(const QString& folder, const QStringList& filters)
{
    QFileDialog d(parent_);
    d.setObjectName(QStringLiteral("dlgOpen"));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(d, folder, filters);
}

std::optional<QString> QtPrompt::saveFileName(
    const QString& folder, const QStringList& filters, const QString& defaultSuffix)
{
    QFileDialog d(parent_);
    d.setObjectName(QStringLiteral("dlgAdd"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Unlike ExistingFile, this accepts a name that is not on disk yet.
    d.setFileMode(QFileDialog::AnyFile);
    d.setDefaultSuffix(defaultSuffix); // the dialog asks before it replaces a file
    return runFileDialog(d, folder, filters);
}

void QtPrompt::setClipboardText(const QString& text)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return;
    cb->clear();
    cb->setText(text);
}

} // namespace qb
