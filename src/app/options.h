#pragma once

#include "app/house.h"

// What the options dialog shows and hands back: the numbers, the robots.txt
// switch and the other-site choice.
namespace qb::options {

inline const QString kTitle = QStringLiteral(u"設定");
inline const QString kNotSaved = QStringLiteral(
    u"設定ファイルに書き込めませんでした。\r\n新しい設定は使われますが、次回の起動時には元に戻ります。");

struct Choice {
    Options opt;
    bool ignoreOtherSites = false;
    QString proxy {}; // host:port; empty = the system's
    QString cookieFile {}; // a cookies.txt; empty = none
    bool operator==(const Choice&) const = default;
};

// The options in effect.
Choice current(const Shared& s);

// OK: the choice takes effect at once (numbers brought into their ranges),
// then its lines in the settings file are rewritten; keys the file lacks stay
// absent, every other line keeps its bytes, and a missing file is created.
// When the file cannot be written the choice stays in effect and a box says
// so; returns false then. A proxy that does not parse is the system's; a new
// cookie file, or one changed since it was read, is read into the jar in
// place of what it held (a box tells of its bad lines).
bool apply(House& h, const Choice& c);

} // namespace qb::options
