/*
 * Compresses test data with zlib in one shared routine; the window bits alone pick the wrapping:
 * 16 added for gzip, unchanged for zlib, negated for bare deflate.
 */
#include "compress.h"

#include <zlib.h>

#include <array>

namespace qb::test {

namespace {

QByteArray deflated(const QByteArray& data, int windowBits)
{
    z_stream zs {};
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    QByteArray out;
    std::array<char, 64 * 1024> buf;
    int rc = Z_OK;
    // deflate returns Z_OK while output still waits for room, so a 150 KB result takes three
    // rounds of the 64 KB buffer; an end other than Z_STREAM_END gives an empty result.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        rc = deflate(&zs, Z_FINISH);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - zs.avail_out));
    }
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

QByteArray gzipped(const QByteArray& data)
{
    return deflated(data, 16 + MAX_WBITS);
}

QByteArray zlibWrapped(const QByteArray& data)
{
    return deflated(data, MAX_WBITS);
}

QByteArray rawDeflated(const QByteArray& data)
{
    return deflated(data, -MAX_WBITS);
}

} // namespace qb::test
