#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, CancelRetryContinue };
enum class MsgResult { Ok, Cancel, Retry, Continue };

// Message boxes, the beep, the clipboard and the file dialogs.
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual void beep() = 0;
    virtual MsgResult message(MsgIcon icon, MsgButtons buttons, const QString& title, const QString& text)
        = 0;
    virtual void setClipboardText(const QString& text) = 0;
    // The dialogs start in folder and offer filters ("name (patterns)"), the
    // first chosen. Open accepts only an existing file; save asks before it
    // replaces one and adds defaultSuffix to a name without one. nullopt when
    // cancelled; the process's current folder is left as it was.
    virtual std::optional<QString> openFileName(const QString& folder, const QStringList& filters) = 0;
    virtual std::optional<QString> saveFileName(
        const QString& folder, const QStringList& filters, const QString& defaultSuffix)
        = 0;
};

} // namespace qb
