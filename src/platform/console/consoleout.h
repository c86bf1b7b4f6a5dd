#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace qb {

// Whole lines on a stream (UTF-8), and under them a progress bar that is
// drawn again below every new line. The bar is for a terminal only: on a
// pipe or a file it would be noise.
class ConsoleOut {
public:
    ConsoleOut(std::FILE* out, bool withBar);

    void line(const QString& text);
    // done of total; a total of 0 or less is work whose end is unknown.
    void bar(qint64 done, qint64 total);
    // Text after the bar's count; empty: none.
    void barNote(const QString& note);
    void clearBar();

private:
    void erase();
    void draw();

    std::FILE* out_;
    bool withBar_;
    bool shown_ = false;
    QByteArray barText_;
    QByteArray note_;
    qint64 done_ = 0;
    qint64 total_ = 0;
    int spin_ = 0;
};

// The stream is a terminal (and so may carry a bar).
bool isTerminal(std::FILE* stream);

} // namespace qb
