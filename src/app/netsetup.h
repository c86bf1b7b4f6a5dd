#pragma once

#include "platform/signin.h"

#include <QString>

#include <optional>

namespace qb {
class NetStack;
}

// What the options say of the network, put on the one stack: the proxy and
// the cookie file.
namespace qb::net {

// A URL's "user:pass@" taken out of its text (the rest stays as written),
// decoded; nullopt, and url untouched, without one.
std::optional<Credentials> takeUserInfo(QString& url);

// The proxy written in the options or on the command line; empty or
// unusable: the system's.
void useProxy(NetStack& net, const QString& text);

struct CookieLoad {
    bool readable = true; // false: the file could not be read at all
    int cookies = 0;
    std::optional<QString> complaint; // what to tell: the file unreadable, or its bad lines
};

// The file's cookies in the jar, in place of what it held (an empty name:
// an empty jar). Bad lines are left out and told, the rest taken.
CookieLoad loadCookies(NetStack& net, const QString& file);
// Whether file is another than the jar was filled from, or has changed since.
bool cookiesChanged(NetStack& net, const QString& file);

// The jar written to file in the same format: a new file that replaces the
// old one once whole. Why not, when it failed.
std::optional<QString> saveCookies(NetStack& net, const QString& file);

// The cookie file can be written at path (its folder takes a new file, and
// the path is no folder); otherwise why not.
std::optional<QString> checkCookieTarget(const QString& path);

} // namespace qb::net
