#pragma once

#include "app/cmdline.h"

#include <optional>

// What a command line that opens no window prints, and its exit status.
namespace qb::cli {

struct Reply {
    QString text; // whole lines
    bool toStdout = true; // otherwise standard error
    int status = 0;
};

QString helpText();
QString versionText();

// Help, version and errors; nullopt for the window and the crawl.
std::optional<Reply> replyWithoutWindow(const CommandLine& cl);
// Writes the reply (UTF-8) and returns its status.
int print(const Reply& r);

} // namespace qb::cli
