#pragma once

#include "base/state.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The link file: a signature, four 16-bit header values, the first- and
// last-child arrays and the URLs and titles as length-prefixed code page 932
// strings, all little-endian. Bytes in, table out, and back; nothing here
// touches the live state.
namespace qb::tools {

// "Quillbarrow Ver2.00", with no length and no terminator.
QByteArray linkFileSignature();

inline constexpr int kMaxStoredString = 65535; // the length prefix is 16 bits
inline constexpr int kMaxLinkFileEntries = 32767; // the count is a signed 16-bit value

struct LinkFile {
    int curLink = 0;
    int nodeCount = 0; // nodes of the page tree when it was saved (the rebuild shows every page)
    int crawlLevel = 0;
    // url, title, firstChild and lastChild of every entry; ticks are not stored.
    std::vector<LinkRecord> links;
};

enum class LinkFileError {
    None,
    Signature, // not a link file of this version
    Truncated, // the file ends inside the header, an array or a string
    Count, // the number of entries is not 1..32767
    ChildRange, // a first child that is not 0 and not inside i+1..last..N-1
    Overlap, // two pages claim the same child
};

struct DecodedLinkFile {
    LinkFileError error = LinkFileError::None;
    int at = 0; // the entry the error was found at (ranges), or 0
    LinkFile file;
    bool ok() const { return error == LinkFileError::None; }
};

// At most kMaxLinkFileEntries entries are written (the caller refuses a
// larger table); header values outside 16 bits are written clamped; a string whose stored
// form would pass 65535 bytes is cut at a whole character. Characters the
// code page lacks become "?" in a title; in a URL they are written
// percent-encoded as UTF-8, so that it still names the same resource.
QByteArray encodeLinkFile(const LinkFile& f);

// Checks the whole file before anything is returned: a refused file yields
// the reason and an empty table. Bytes after the last title are ignored. A
// last child beside a first child of 0 reads as 0.
DecodedLinkFile decodeLinkFile(const QByteArray& bytes);

// The size a file announcing n entries can have at most; reading more of a
// file is never needed.
qint64 maxLinkFileSize(int n);

// The stored form of one URL or title (without its length prefix).
QByteArray storedUrl(QStringView url);
QByteArray storedTitle(QStringView title);

// The user's words for a refusal.
QString describe(LinkFileError e);

} // namespace qb::tools
