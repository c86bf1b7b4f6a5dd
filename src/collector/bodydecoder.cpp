/*
 * Undoes the content coding of a body that arrives in blocks of any size. codingOf and
 * codingToUndo turn the header's value into a Coding; feed then runs each block through zlib and
 * hands the output to a sink piece by piece. The stream, the held first bytes and the byte counts
 * live on between blocks, and an error sticks. finish comes after the last block, since only then
 * can a cut body be told from a whole one.
 */
#include "collector/bodydecoder.h"

#include "base/spacetab.h"

#include <QString>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace qb::collector {

namespace {

// inflateInit2 learns the wrapper from this number: 16 added to the window bits expects gzip, the
// plain value zlib, a negative one bare deflate data.
constexpr int kGzipBits = 16 + MAX_WBITS;
constexpr int kZlibBits = MAX_WBITS;
constexpr int kRawBits = -MAX_WBITS;
// zlib counts its input in a uInt, which a larger block could overflow.
constexpr qsizetype kMaxIn = 1 << 30; // what one inflate call is given at most

bool is(QByteArrayView v, QByteArrayView name)
{
    return v.size() == name.size() && v.compare(name, Qt::CaseInsensitive) == 0;
}

// A zlib header: deflate with a window of at most 32 KiB, and a check that
// makes its two bytes a multiple of 31.
bool zlibHeader(unsigned char cmf, unsigned char flg)
{
    // For 0x78 0x9C: the low half is 8, the high half 7, and 0x789C is 30876 = 31 * 996, so it
    // passes.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

} // namespace

std::optional<Coding> codingOf(QByteArrayView value)
{
    value = trimSpaceOrTab(value);
    if (value.isEmpty() || is(value, "identity"))
        return Coding::Identity;
    if (is(value, "gzip") || is(value, "x-gzip"))
        return Coding::Gzip;
    if (is(value, "deflate"))
        return Coding::Deflate;
    // A list such as "gzip, deflate" ends here too, as the value is compared whole.
    return std::nullopt;
}

std::optional<Coding> codingToUndo(QStringView url, QByteArrayView value)
{
    for (const QChar cut : { QChar(u'?'), QChar(u'#') })
        if (const qsizetype at = url.indexOf(cut); at >= 0)
            url = url.first(at);
    const auto named
        = [url](const char* suffix) { return url.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive); };
    value = trimSpaceOrTab(value);
    // Here the coding is the file's own form: "a.tar.gz" sent as gzip is kept packed, as its name
    // says, while "a.css" is unpacked.
    if ((is(value, "gzip") || is(value, "x-gzip")) && (named(".gz") || named(".tgz")))
        return Coding::Identity;
    if ((is(value, "compress") || is(value, "x-compress")) && named(".z"))
        return Coding::Identity;
    return codingOf(value);
}

struct BodyDecoder::Stream {
    z_stream zs {};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&zs);
    }
};

BodyDecoder::BodyDecoder(Coding coding, DecodeLimits limits)
    : coding_(coding)
    , limits_(limits)
    , z_(std::make_unique<Stream>())
{
}

// Defined here because unique_ptr can destroy a Stream only where the type is complete.
BodyDecoder::~BodyDecoder() = default;

Decoded BodyDecoder::fail(DecodeError e)
{
    error_ = e;
    Decoded d;
    d.error = e;
    return d;
}

// Opens the stream once its form is known: false if zlib cannot.
bool BodyDecoder::start()
{
    int bits = kGzipBits;
    if (coding_ == Coding::Deflate) {
        // feed holds back a deflate body until two bytes are there, so both can be read.
        const auto b0 = static_cast<unsigned char>(head_[0]);
        const auto b1 = static_cast<unsigned char>(head_[1]);
        bits = zlibHeader(b0, b1) ? kZlibBits : kRawBits;
    }
    z_->open = inflateInit2(&z_->zs, bits) == Z_OK;
    return z_->open;
}

// False when the sink stopped it.
bool BodyDecoder::inflateSome(QByteArrayView in, const DecodeSink& sink)
{
    z_stream& zs = z_->zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::array<char, kDecodedPiece> buf;
    // Until the input is used up and zlib holds back no output: a full buffer
    // may leave bytes inside it even when the input is gone.
    while (error_ == DecodeError::None) {
        // The end may have been reached in an earlier block, so bytes that follow it are met here.
        if (ended_) {
            if (zs.avail_in == 0)
                break;
            // Only gzip may go on, with another member.
            if (coding_ != Coding::Gzip || inflateReset(&zs) != Z_OK) {
                error_ = DecodeError::Corrupt;
                break;
            }
            // A further member that is cut short must count as truncated in finish.
            ended_ = false;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        const uInt before = zs.avail_in;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        in_ += before - zs.avail_in;
        const qsizetype made = buf.size() - zs.avail_out;
        out_ += made;
        // Checked before the sink gets the piece. With freeBytes 1000 and maxRatio 100, 2000 bytes
        // made from 10 fail, as 10 allow 1000.
        if (out_ > limits_.freeBytes && out_ > limits_.maxRatio * in_) {
            error_ = DecodeError::TooLarge;
            break;
        }
        // The block's unread input is lost when the sink stops, so later blocks could not be
        // decoded; error_ stays None.
        if (made > 0 && !sink(QByteArrayView(buf.data(), made)))
            return false;
        // When the output just fills the buffer as the input runs out, one more round follows;
        // zlib then answers Z_BUF_ERROR with nothing made, and the loop ends without an error.
        if (rc == Z_STREAM_END)
            ended_ = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            error_ = DecodeError::Corrupt;
        else if (zs.avail_in == 0 && zs.avail_out != 0)
            break;
        else if (rc == Z_BUF_ERROR && zs.avail_in != 0)
            error_ = DecodeError::Corrupt; // no progress with input left: never
    }
    return true;
}

DecodeError BodyDecoder::feed(QByteArrayView block, const DecodeSink& sink)
{
    if (error_ != DecodeError::None)
        return error_;
    if (coding_ == Coding::Identity) {
        for (qsizetype at = 0; at < block.size(); at += kDecodedPiece)
            if (!sink(block.sliced(at, std::min(kDecodedPiece, block.size() - at))))
                break;
        return DecodeError::None;
    }
    if (!z_->open) {
        // Blocks may be as short as one byte, so the first ones gather here until the form can be
        // told.
        head_ += block;
        if (head_.isEmpty() || (coding_ == Coding::Deflate && head_.size() < 2))
            return DecodeError::None;
        if (!start())
            return error_ = DecodeError::Corrupt;
        block = head_;
    }
    const QByteArray head = std::exchange(head_, {}); // block may view it
    for (qsizetype at = 0; at < block.size() && error_ == DecodeError::None; at += kMaxIn)
        if (!inflateSome(block.sliced(at, std::min(kMaxIn, block.size() - at)), sink))
            break;
    return error_;
}

Decoded BodyDecoder::feed(QByteArrayView block)
{
    Decoded out;
    const DecodeError e = feed(block, [&out](QByteArrayView piece) {
        out.bytes += piece;
        return true;
    });
    // On an error the pieces gathered from this block are dropped.
    return e == DecodeError::None ? out : fail(e);
}

Decoded BodyDecoder::finish()
{
    if (error_ != DecodeError::None)
        return fail(error_);
    // A body without a single byte counts as empty, not truncated; a lone held deflate byte is
    // truncated.
    const bool nothing = !z_->open && head_.isEmpty();
    if (coding_ == Coding::Identity || nothing || ended_)
        return {};
    return fail(DecodeError::Truncated);
}

} // namespace qb::collector
