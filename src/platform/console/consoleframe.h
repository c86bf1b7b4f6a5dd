#pragma once

#include "platform/prompt.h"
#include "platform/shell.h"
#include "platform/userstore.h"

#include <QHash>

#include <functional>

// The frame around the views for a run without a window: boxes go to whoever
// listens, the bar to the console, and nothing is asked of anyone.
namespace qb {

class ConsoleOut;

class ConsolePrompt : public Prompt {
public:
    void beep() override { }
    // Tells onMessage; the answer is the one that lets the work go on.
    MsgResult message(MsgIcon icon, MsgButtons buttons, const QString& title, const QString& text) override;
    void setClipboardText(const QString&) override { }
    // Nobody to choose a file: as if cancelled.
    std::optional<QString> openFileName(const QString&, const QStringList&) override { return std::nullopt; }
    std::optional<QString> saveFileName(const QString&, const QStringList&, const QString&) override
    {
        return std::nullopt;
    }

    std::function<void(MsgIcon icon, const QString& title, const QString& text)> onMessage;
};

class ConsoleShell : public Shell {
public:
    explicit ConsoleShell(ConsoleOut* out = nullptr); // no bar without one
    void setCaption(const QString&) override { }
    void setBusyPointer(bool) override { }
    void setProgress(Stage stage) override;
    void showProgress(qint64 done, qint64 total) override;
    void showProgressNote(const QString& note) override;
    bool openPath(const QString&) override { return false; }

private:
    ConsoleOut* out_;
};

// A per-user store that lives as long as the run: nothing reaches the user's own.
class MemoryStore : public UserStore {
public:
    QString value(const QString& name, const QString& fallback) const override
    {
        return values_.value(name, fallback);
    }
    void setValue(const QString& name, const QString& value) override { values_.insert(name, value); }

private:
    QHash<QString, QString> values_;
};

} // namespace qb
