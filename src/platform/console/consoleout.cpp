/*
 * Prints lines on a stream and keeps a progress bar below them. bar() builds the text in barText_,
 * draw() writes it without a newline, and erase() wipes it, with shown_ recording whether it is on
 * screen. Text goes out only between an erase and a draw, or it would land behind the bar.
 */
#include "platform/console/consoleout.h"

#include <unistd.h>

#include <algorithm>

namespace qb {

namespace {

constexpr int kBarWidth = 30;
// Back to the line's start, and the line cleared.
const QByteArray kErase = QByteArrayLiteral("\r\x1b[K");

QByteArray barFor(qint64 done, qint64 total, int& spin)
{
    QByteArray b(kBarWidth, '.');
    if (total <= 0) {
        // A mark that runs to and fro, as the window's bar does without a length.
        const int span = 2 * (kBarWidth - 3);
        // The span is 54 steps: spin 27 puts the mark at column 27, the right end, spin 28 at 26,
        // and spin 54 is back at 0.
        const int at = spin % span;
        b.replace(at < kBarWidth - 3 ? at : span - at, 3, "<=>");
        ++spin;
        return '[' + b + ']';
    }
    const qint64 shown = std::clamp<qint64>(done, 0, total);
    // Rounds down, so 50 of 200 fills 7 of 30 cells and only a finished count fills the bar.
    const auto filled = static_cast<qsizetype>(shown * kBarWidth / total);
    b.replace(0, filled, QByteArray(filled, '#'));
    return '[' + b + "] " + QByteArray::number(shown) + '/' + QByteArray::number(total);
}

} // namespace

ConsoleOut::ConsoleOut(std::FILE* out, bool withBar)
    : out_(out)
    , withBar_(withBar)
{
}

void ConsoleOut::line(const QString& text)
{
    erase();
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out_);
    draw();
    std::fflush(out_);
}

void ConsoleOut::bar(qint64 done, qint64 total)
{
    if (!withBar_)
        return;
    done_ = done;
    total_ = total;
    QByteArray text = barFor(done, total, spin_);
    if (!note_.isEmpty())
        text += "  " + note_;
    if (shown_ && text == barText_)
        return;
    barText_ = text;
    erase();
    draw();
    std::fflush(out_);
}

void ConsoleOut::barNote(const QString& note)
{
    const QByteArray bytes = note.toUtf8();
    if (bytes == note_)
        return;
    note_ = bytes;
    // Before the first bar() the note is just kept. Redrawing with an unknown total also moves the
    // mark one step.
    if (!barText_.isEmpty())
        bar(done_, total_);
}

void ConsoleOut::clearBar()
{
    erase();
    barText_.clear();
    note_.clear();
    std::fflush(out_);
}

void ConsoleOut::erase()
{
    if (!shown_)
        return;
    std::fwrite(kErase.constData(), 1, static_cast<std::size_t>(kErase.size()), out_);
    shown_ = false;
}

void ConsoleOut::draw()
{
    if (!withBar_ || barText_.isEmpty())
        return;
    std::fwrite(barText_.constData(), 1, static_cast<std::size_t>(barText_.size()), out_);
    shown_ = true;
}

bool isTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

} // namespace qb
