#pragma once

#include "platform/signin.h"

#include <QObject>

class QWidget;

namespace qb {

// "認証": a server or a proxy asks for a user name and a password. A dialog
// modal to the whole program, over parent; the answer goes to done when it
// closes (OK: what was typed; ｷｬﾝｾﾙ or the close box: none).
class QtCredentialsPrompt : public QObject, public CredentialsPrompt {
    Q_OBJECT
public:
    explicit QtCredentialsPrompt(QWidget* parent);

    void ask(const SignInQuestion& q, std::function<void(std::optional<Credentials>)> done) override;

    // The question's text, as the dialog shows it.
    static QString questionText(const SignInQuestion& q);

private:
    QWidget* parent_;
};

} // namespace qb
