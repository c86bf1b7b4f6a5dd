#include "platform/ui/qtprompt.h"

#include <QApplication>
#include <QClipboard>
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

} // namespace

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

void QtPrompt::setClipboardText(const QString& text)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return;
    cb->clear();
    cb->setText(text);
}

} // namespace qb
