#pragma once

#include "crawler/crawler.h"
#include "crawler/scanlinks.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The external style sheets a page links, whose url()s name files too.
namespace qb::crawler {

// The sheets of <link rel="stylesheet" href="..."> on the page, resolved
// against it, in order and each once.
QStringList stylesheetsOf(QStringView html, const QString& pageUrl);

// Adds the url()s of a sheet read from sheetUrl, resolved against the sheet,
// as embedded links after the children of the page in hand (they become
// its children). false: a link could not be counted.
bool addSheetLinks(Ctx& ctx, QStringView css, const QString& sheetUrl, int ticked);

} // namespace qb::crawler
