#pragma once

#include "base/state.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;

// The file of one attempt: made on the first body byte beside its target
// under a hidden name, kept open and appended to while the body arrives,
// renamed onto the target in one step when the body is whole and removed
// otherwise, so the target holds a whole file or what it held before, never
// part of a body.
namespace qb::collector {

// Why the local side could not take a body. None of these is the server's
// fault, and asking the server again would not mend it.
enum class WriteFault {
    None,
    NoFileName, // the URL names a folder, not a file
    CannotOpen, // the folder could not be made, or no file can be made in it
    CannotWrite, // a write failed (the disk is full, the medium went away)
    CannotCommit, // the whole file could not be moved onto its name
};

// The file of an attempt, from its first body byte on.
struct AttemptFile {
    QString targetPath; // where the whole body goes
    // The attempt's file beside the target, open from its first body byte:
    // appended to, renamed onto targetPath when the body is whole, removed otherwise.
    std::shared_ptr<QFile> file;
};

// Appends body bytes, opening the file for the URL first.
WriteFault appendBody(const Shared& s, AttemptFile& a, const QString& url, QByteArrayView body);
// Makes the whole body the target (a file of no bytes when none came).
WriteFault commitBody(const Shared& s, AttemptFile& a, const QString& url);
// Drops the attempt's file; the target stays as it was.
void discardBody(AttemptFile& a);

// What the body's first bytes say about it.
enum class BodyStart {
    Unknown, // too few bytes yet: hold them
    File, // write them
    Page, // a web page where a file of a binary type was asked for
};
// Judges the body by its first bytes: for a URL whose path (without query and
// fragment) names one of the binary types, a body that begins (after blank
// space or a byte-order mark) with "<!doctype html" or "<html", in any letter
// case, is a web page. whole = no more bytes follow.
BodyStart judgeBodyStart(const QString& url, QByteArrayView head, bool whole);

} // namespace qb::collector
