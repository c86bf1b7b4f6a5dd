/*
 * Puts a sign-in question to the user in a modal dialog built afresh for each call. ask shows the
 * dialog and returns at once; the answer reaches done later from the event loop, through the
 * dialog's finished signal or, failing that, its destruction. The dialog deletes itself, so
 * nothing of it is kept here.
 */
#include "platform/ui/qtcredentialsprompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace qb {

QtCredentialsPrompt::QtCredentialsPrompt(QWidget* parent)
    : QObject(parent)
    , parent_(parent)
{
}

QString QtCredentialsPrompt::questionText(const SignInQuestion& q)
{
    const QString where = q.host + u':' + QString::number(q.port);
    QString text = q.proxy
        ? QStringLiteral(u"プロキシ %1 がユーザー名とパスワードを求めています。").arg(where)
        : QStringLiteral(u"%1 がユーザー名とパスワードを求めています。").arg(where);
    if (!q.realm.isEmpty())
        text += QStringLiteral(u"\n領域: ") + q.realm;
    return text;
}

void QtCredentialsPrompt::ask(const SignInQuestion& q, std::function<void(std::optional<Credentials>)> done)
{
    auto* d = new QDialog(parent_, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    d->setObjectName(QStringLiteral("frmSignIn"));
    d->setWindowTitle(QStringLiteral(u"認証"));
    d->setWindowModality(Qt::ApplicationModal);
    // Closing deletes the dialog and, with it, the fields and buttons it owns.
    d->setAttribute(Qt::WA_DeleteOnClose);

    auto* question = new QLabel(questionText(q), d);
    question->setObjectName(QStringLiteral("lblQuestion"));
    // The host and realm come from the other side, so markup in them must show as typed
    // characters.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    auto* user = new QLineEdit(d);
    user->setObjectName(QStringLiteral("txtUser"));
    auto* password = new QLineEdit(d);
    password->setObjectName(QStringLiteral("txtPassword"));
    password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral(u"ユーザー名"), user);
    form->addRow(QStringLiteral(u"パスワード"), password);

    auto* buttons = new QDialogButtonBox(d);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral(u"ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);

    auto* top = new QVBoxLayout(d);
    top->addWidget(question);
    top->addLayout(form);
    top->addWidget(buttons);

    // Exactly one answer, also when the dialog goes with its window unanswered.
    auto told = std::make_shared<bool>(false);
    // OK, the cancel button and the close box all end in finished. The fields still exist at this
    // point, so their texts can be read; told outlives the dialog because both handlers share it.
    connect(d, &QDialog::finished, d, [user, password, done, told](int result) {
        *told = true;
        if (result == QDialog::Accepted)
            done(Credentials { user->text(), password->text() });
        else
            done(std::nullopt);
    });
    // Reached when the dialog is deleted without finishing, as when its parent goes first. The
    // input fields are gone by now, so this handler touches only the shared flag and done.
    connect(d, &QObject::destroyed, [done, told] {
        if (!*told)
            done(std::nullopt);
    });
    user->setFocus();
    d->show();
}

} // namespace qb
