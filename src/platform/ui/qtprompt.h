#pragma once

#include "platform/prompt.h"

#include <QPointer>

class QWidget;

namespace qb {

// Modal message boxes over the main window, the system beep and the clipboard.
class QtPrompt : public Prompt {
public:
    explicit QtPrompt(QWidget* parent);

    void beep() override;
    MsgResult message(MsgIcon icon, MsgButtons buttons, const QString& title, const QString& text) override;
    void setClipboardText(const QString& text) override;
    std::optional<QString> openFileName(const QString& folder, const QStringList& filters) override;
    std::optional<QString> saveFileName(
        const QString& folder, const QStringList& filters, const QString& defaultSuffix) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace qb
