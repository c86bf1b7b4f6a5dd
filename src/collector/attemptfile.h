#pragma once

#include "base/state.h"
#include "collector/bodywriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The file of one attempt: made on the first body byte beside its target
// under a hidden name, kept open and appended to while the body arrives,
// renamed onto the target in one step when the body is whole, so the target
// holds a whole file or what it held before, never part of a body.
//
// A body the server can be asked for again from where it stopped (it named
// the file with an ETag or a date) goes to the target's part file,
// ".NAME.part", with a sidecar ".NAME.resume" beside it that says which URL
// and which version of the file it holds. An attempt that ends partway keeps
// both, and a later one, in this run or the next, appends to it. Any other
// body is dropped when its attempt ends without it. The sidecar is written
// when the attempt ends partway, and for a large body also when it begins,
// so that it outlives a crash; a part file without one is never resumed.
//
// The body's bytes reach the disk on the writers' threads (bodywriter.h); a
// write that failed is told by the next call that hands bytes over or ends
// the attempt, and nothing is closed, renamed or removed while a write of
// the file runs.
namespace qb::collector {

// Why the local side could not take a body. None of these is the server's
// fault, and asking the server again would not mend it.
enum class WriteFault {
    None,
    NoFileName, // the URL names a folder, not a file
    CannotOpen, // the folder could not be made, or no file can be made in it
    CannotWrite, // a write failed (the disk is full, the medium went away)
    CannotCommit, // the whole file could not be moved onto its name
    ReservedName, // the URL's file name is one of the names of our own part files
};

// What a kept part file holds: a prefix of this URL's file in the version the
// validator names, total bytes long when whole (-1 = not known).
struct PartInfo {
    QString url;
    QByteArray validator;
    qint64 total = -1;
};

// The file of an attempt, from its first body byte on.
struct AttemptFile {
    QString targetPath; // where the whole body goes
    // Set before the first body byte: the name the body goes under instead
    // of its URL's (that one is another file's).
    QString storeAs;
    // Open from the first body byte: appended to, renamed onto targetPath when
    // the body is whole.
    std::shared_ptr<BodySink> file;
    BodyWriters* writers = nullptr; // the threads that write the body; none = the program's
    // The body may be kept in the target's part file for a later attempt
    // (false: another attempt uses that name, or nothing names the version).
    bool keepable = false;
    PartInfo info; // what the part file holds; an empty validator: drop it when cut short
    bool appending = false; // the body continues the part file's bytes
    bool described = false; // the sidecar names what the part file holds
    bool sidecarSeen = false; // the target's sidecar was there as the attempt began
    int faultErrno = 0; // the system's error number of the last fault of this attempt's file
};

// The target's part file and its sidecar.
QString partPathOf(const QString& target);
QString sidecarPathOf(const QString& target);
// A file name of the form of a part file or a sidecar (".NAME.part",
// ".NAME.resume", in any letter case). A site's file of such a name is not
// stored: it would take the place of a part, and the sweep would remove it.
bool isPartFileName(QStringView name);

// The bytes kept for url at target, when a later attempt may go on from them:
// the part file and a sidecar naming the same URL and a validator. A sidecar
// that names no such part is removed with its part file.
struct KeptPart {
    PartInfo info;
    qint64 size = 0;
};
std::optional<KeptPart> keptPartOf(const QString& target, const QString& url);
// Removes the target's part file and sidecar.
void dropPart(const QString& target);

// Appends body bytes, opening the file for the URL first. The bytes are
// copied and written later; CannotWrite tells of an earlier write that failed.
WriteFault appendBody(const Shared& s, AttemptFile& a, const QString& url, QByteArrayView body);
// Waits until every byte appended is in the file (what no writer has begun
// is written here): the fault of a write that failed. Before the file is
// read or its size judged.
WriteFault settleBody(AttemptFile& a);
// The attempt's writes are behind its reader: true, and resume is called on
// this thread once they have caught up; the reader stops until then. False:
// read on. resume is called as well when a write fails, however long the
// next bytes take: the reader then asks writeFaultOf.
bool pauseReading(AttemptFile& a, std::function<void()> resume);
// CannotWrite (with faultErrno) once a write of the attempt's file has failed.
WriteFault writeFaultOf(AttemptFile& a);
// Makes the whole body the target (a file of no bytes when none came).
WriteFault commitBody(const Shared& s, AttemptFile& a, const QString& url);
// Drops the attempt's file; the target stays as it was.
void discardBody(AttemptFile& a);
// The attempt ends without its whole body: a part file that a later attempt
// can resume stays (closed), any other file goes.
void leaveBody(AttemptFile& a);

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
