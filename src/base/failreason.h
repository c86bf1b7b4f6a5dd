#pragma once

#include <QString>

// Why a page or a file could not be had: one kind per cause, with what the
// text needs. It travels as a value; only what shows it makes the text.
namespace qb {

enum class FailKind {
    None,
    SiteNotFound, // a page that could not be had
    NotFound, // the server says the file is not there (404, 410); detail: its status
    Status, // the server refused it otherwise; detail: its status ("HTTP 500 ...")
    Cut, // the body stopped short: had of announced bytes (-1 = none announced)
    Undecodable, // the body's compression could not be undone
    Garbled, // the answer was not the HTTP it must be (a bad chunk, no status line)
    Mismatch, // the answer does not fit what was asked (a range that is not the rest of the part)
    Unreachable, // no connection could be made (refused, unknown name, TLS)
    Silent, // the server stopped answering for the watchdog's span
    NoRequest, // no request can be made for the URL (another scheme, no host)
    PageInstead, // a web page came where a file was asked for; detail: the URL
    NoFileName, // the URL names a folder; detail: the URL
    ReservedName, // the URL's name is that of our own part files; detail: the URL
    DiskFull, // no room, or past the size a file may have there; detail: the folder
    NameTooLong, // a name longer than the file system takes; detail: the path
    NoPermission, // the folder may not be written; detail: the folder
    NotAFolder, // a plain file stands where a folder must be; detail: that file
    FolderInTheWay, // a folder stands where the file must go; detail: the file's path
    Unwritable, // any other local fault; detail: the folder
    TooSmall, // left out: a picture smaller than the options want
    NotOfType, // left out: the server sent another type than the one chosen
    RobotsExcluded, // robots.txt forbids it
    RobotsUnreadable, // its host's robots.txt could not be read: the host is left alone
};

struct FailReason {
    FailKind kind = FailKind::None;
    QString detail;
    qint64 had = -1; // Cut: body bytes received
    qint64 announced = -1; // Cut: the announced length; -1 = none

    bool failed() const { return kind != FailKind::None; }
    bool operator==(const FailReason&) const = default;

    static FailReason of(FailKind k, const QString& detail = {}) { return { k, detail, -1, -1 }; }
    static FailReason cut(qint64 had, qint64 announced) { return { FailKind::Cut, {}, had, announced }; }
};

// The text a row's tooltip, panel 1 and the headless "失敗" line show.
QString textOf(const FailReason& r);
// "12,345 バイト".
QString bytesText(qint64 n);

} // namespace qb
