#pragma once

#include <QString>

namespace qb {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, CancelRetryContinue };
enum class MsgResult { Ok, Cancel, Retry, Continue };

// Message boxes, the beep and the clipboard.
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual void beep() = 0;
    virtual MsgResult message(MsgIcon icon, MsgButtons buttons, const QString& title, const QString& text)
        = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

} // namespace qb
