#pragma once

// Bodies in the content codings, made with zlib, for the decoding tests.

#include <QByteArray>

namespace qb::test {

QByteArray gzipped(const QByteArray& data);
QByteArray zlibWrapped(const QByteArray& data); // "deflate" as the standard has it
QByteArray rawDeflated(const QByteArray& data); // "deflate" as some servers send it

} // namespace qb::test
