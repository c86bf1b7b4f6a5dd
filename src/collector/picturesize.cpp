/*
 * Reads a picture's width and height from its leading bytes without decoding the image.
 * pictureSizeOf picks the format by its signature and hands JPEG and WebP, whose sizes have no
 * single fixed place, to their own readers. The number readers answer -1 past the end of the
 * bytes, and sizeOf turns a negative side into 0 x 0.
 */
#include "collector/picturesize.h"

namespace qb::collector {

namespace {

int byteAt(QByteArrayView b, qsizetype i)
{
    // The cast keeps bytes from 0x80 up positive where char is signed, so -1 can only mean out of
    // range.
    return i >= 0 && i < b.size() ? static_cast<unsigned char>(b[i]) : -1;
}

// Big- and little-endian numbers; -1 when they run past the bytes.
int be16(QByteArrayView b, qsizetype i)
{
    return i + 2 <= b.size() ? byteAt(b, i) << 8 | byteAt(b, i + 1) : -1;
}
int le16(QByteArrayView b, qsizetype i)
{
    return i + 2 <= b.size() ? byteAt(b, i) | byteAt(b, i + 1) << 8 : -1;
}
qint64 be32(QByteArrayView b, qsizetype i)
{
    // Widened before the shift: a high half of 0x8000 or more would overflow an int.
    return i + 4 <= b.size() ? qint64(be16(b, i)) << 16 | be16(b, i + 2) : -1;
}
int le24(QByteArrayView b, qsizetype i)
{
    return i + 3 <= b.size() ? byteAt(b, i) | byteAt(b, i + 1) << 8 | byteAt(b, i + 2) << 16 : -1;
}

PictureSize sizeOf(qint64 w, qint64 h)
{
    if (w < 0 || h < 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return {};
    return { static_cast<int>(w), static_cast<int>(h) };
}

// The first start-of-frame marker after the segments before it (EXIF, tables).
PictureSize jpegSize(QByteArrayView b)
{
    qsizetype i = 2;
    while (i + 4 <= b.size()) {
        if (byteAt(b, i) != 0xFF)
            return {};
        const int marker = byteAt(b, i + 1);
        if (marker == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2; // markers without a length
            continue;
        }
        const int length = be16(b, i + 2);
        if (length < 2)
            return {};
        const bool frame
            = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Height comes before width: after the marker, the length and one precision byte.
        if (frame)
            return sizeOf(be16(b, i + 7), be16(b, i + 5));
        // The length counts its own two bytes but not the marker's: from 2, a length of 16 leads
        // to 20.
        i += 2 + length;
    }
    return {};
}

PictureSize webpSize(QByteArrayView b)
{
    const QByteArrayView chunk = b.size() >= 16 ? b.sliced(12, 4) : QByteArrayView();
    if (chunk == "VP8 ") // lossy: the frame's 14-bit sizes after its start code
        return sizeOf(le16(b, 26) & 0x3FFF, le16(b, 28) & 0x3FFF);
    if (chunk == "VP8L") { // lossless: 14 bits each, minus one, after the signature byte
        const qint64 bits = b.size() >= 25 ? qint64(byteAt(b, 21)) | qint64(byteAt(b, 22)) << 8
                | qint64(byteAt(b, 23)) << 16 | qint64(byteAt(b, 24)) << 24
                                           : -1;
        // For 640 x 480 the low 14 bits hold 639 and the next 14 hold 479.
        return bits < 0 ? PictureSize {} : sizeOf((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") { // extended: 24-bit sizes, minus one
        const int w = le24(b, 24);
        const int h = le24(b, 27);
        // Checked before the one is added, which would turn a missing side's -1 into 0.
        return w < 0 || h < 0 ? PictureSize {} : sizeOf(w + 1, h + 1);
    }
    return {};
}

} // namespace

std::optional<PictureSize> pictureSizeOf(QByteArrayView b)
{
    if (b.startsWith("\xFF\xD8\xFF"))
        return jpegSize(b);
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return sizeOf(be32(b, 16), be32(b, 20));
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return sizeOf(le16(b, 6), le16(b, 8));
    if (b.size() >= 12 && b.startsWith("RIFF") && b.sliced(8, 4) == "WEBP")
        return webpSize(b);
    return std::nullopt;
}

} // namespace qb::collector
