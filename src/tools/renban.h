#pragma once

#include "tools/tools.h"

#include <QString>

#include <vector>

// Numbered URLs: one sample URL whose file name carries a number, counted
// through a range, fills the file list.
namespace qb::tools {

inline const QString kRenbanTitle = QStringLiteral(u"サンプルURL入力");

struct NumberedRow {
    QString text; // the number, zero-padded to the sample's width
    QString url;
};

struct NumberedUrls {
    QString error; // the first complaint, in the order the fields are checked; empty = fine
    QString folder; // the sample up to and including its last "/"
    QString type; // the file name after its first "."
    std::vector<NumberedRow> rows;
    bool ok() const { return error.isEmpty(); }
};

// The rows for a sample and the typed Min and Max. Numbers are read however
// many digits they have; values above 32767 are refused, and so is a range of
// more than 32767 rows or of more than 64 MB of URL text.
NumberedUrls numberedUrls(const QString& sample, const QString& minText, const QString& maxText);

// The type box's entry for a type: the lower-cased type when it is one of the
// box's types, else "other".
QString typeBoxEntry(const QString& type);

// OK of the dialog: the list holds the rows, ready to store; the tree is
// empty, the mode manual and both check-box switches off. False (after the
// box) when the input is refused: the dialog stays open.
bool renbanOk(Ctx& ctx, const QString& sample, const QString& minText, const QString& maxText);

} // namespace qb::tools
