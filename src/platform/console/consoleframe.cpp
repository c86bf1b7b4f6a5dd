/*
 * Answers message boxes at once and passes progress on to a ConsoleOut, which may be null.
 */
#include "platform/console/consoleframe.h"

#include "platform/console/consoleout.h"

namespace qb {

MsgResult ConsolePrompt::message(MsgIcon icon, MsgButtons buttons, const QString& title, const QString& text)
{
    if (onMessage)
        onMessage(icon, title, text);
    // A caller offering CancelRetryContinue is told to continue; any other button set gets Ok.
    return buttons == MsgButtons::CancelRetryContinue ? MsgResult::Continue : MsgResult::Ok;
}

ConsoleShell::ConsoleShell(ConsoleOut* out)
    : out_(out)
{
}

void ConsoleShell::setProgress(Stage stage)
{
    // Other stages draw nothing here; the bar appears with showProgress.
    if (stage == Stage::None && out_)
        out_->clearBar();
}

void ConsoleShell::showProgress(qint64 done, qint64 total)
{
    if (out_)
        out_->bar(done, total);
}

void ConsoleShell::showProgressNote(const QString& note)
{
    if (out_)
        out_->barNote(note);
}

} // namespace qb
