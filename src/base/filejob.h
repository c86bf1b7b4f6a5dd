#pragma once

#include "base/failreason.h"

#include <QString>

// A file as it travels through the downloads, and what became of it. Both
// are plain values: the downloads hand them out, the list and the report of
// a crawl without a window read them, and nothing has to ask again.
namespace qb {

// A file a store takes, and the page it was found on (its request's Referer).
struct FileJob {
    QString url;
    QString referer;
    int batch = 0; // the storing batch that listed it, counted from 1; 0 until one does

    bool operator==(const FileJob&) const = default;
};

enum class FileStatus {
    Stored, // fetched and stored (path: where; renamed: under a numbered name)
    AlreadyThere, // the file of its name on disk is this one: not stored again
    Failed, // given up, or refused by robots.txt; reason: why
    Excluded, // left out by its answer (too small, not of the type); reason: which
    Stopped, // Stop ended it; a later run goes on from what is kept
};

// A file's end, as the downloads report it once per end.
struct FileResult {
    FileJob job;
    FileStatus status = FileStatus::Stored;
    QString path; // Stored, AlreadyThere: the local file (a redirect's under its Location's name)
    bool renamed = false; // Stored: beside another file of its name, under a numbered name
    FailReason reason; // Failed, Excluded: why; FailKind::None otherwise
    qint64 bytes = 0; // Stored, AlreadyThere: the file's size on disk

    bool onDisk() const { return status == FileStatus::Stored || status == FileStatus::AlreadyThere; }
};

} // namespace qb
