#include "collector/bodydecoder.h"

#include "base/spacetab.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace qb::collector {

namespace {

constexpr int kGzipBits = 16 + MAX_WBITS;
constexpr int kZlibBits = MAX_WBITS;
constexpr int kRawBits = -MAX_WBITS;
constexpr qsizetype kOutBlock = 64 * 1024;
constexpr qsizetype kMaxIn = 1 << 30; // what one inflate call is given at most

bool is(QByteArrayView v, QByteArrayView name)
{
    return v.size() == name.size() && v.compare(name, Qt::CaseInsensitive) == 0;
}

// A zlib header: deflate with a window of at most 32 KiB, and a check that
// makes its two bytes a multiple of 31.
bool zlibHeader(unsigned char cmf, unsigned char flg)
{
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
    return std::nullopt;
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
        const auto b0 = static_cast<unsigned char>(head_[0]);
        const auto b1 = static_cast<unsigned char>(head_[1]);
        bits = zlibHeader(b0, b1) ? kZlibBits : kRawBits;
    }
    z_->open = inflateInit2(&z_->zs, bits) == Z_OK;
    return z_->open;
}

void BodyDecoder::inflateSome(QByteArrayView in, Decoded& out)
{
    z_stream& zs = z_->zs;
    in_ += in.size();
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::array<char, kOutBlock> buf;
    // Until the input is used up and zlib holds back no output: a full buffer
    // may leave bytes inside it even when the input is gone.
    while (error_ == DecodeError::None) {
        if (ended_) {
            if (zs.avail_in == 0)
                break;
            // Only gzip may go on, with another member.
            if (coding_ != Coding::Gzip || inflateReset(&zs) != Z_OK) {
                error_ = DecodeError::Corrupt;
                break;
            }
            ended_ = false;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buf.data());
        zs.avail_out = static_cast<uInt>(buf.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype made = buf.size() - zs.avail_out;
        out.bytes.append(buf.data(), made);
        out_ += made;
        if (out_ > limits_.freeBytes && out_ > limits_.maxRatio * in_)
            error_ = DecodeError::TooLarge;
        else if (rc == Z_STREAM_END)
            ended_ = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            error_ = DecodeError::Corrupt;
        else if (zs.avail_in == 0 && zs.avail_out != 0)
            break;
        else if (rc == Z_BUF_ERROR && zs.avail_in != 0)
            error_ = DecodeError::Corrupt; // no progress with input left: never
    }
}

Decoded BodyDecoder::feed(QByteArrayView block)
{
    if (error_ != DecodeError::None)
        return fail(error_);
    Decoded out;
    if (coding_ == Coding::Identity) {
        out.bytes = block.toByteArray();
        return out;
    }
    if (!z_->open) {
        head_ += block;
        if (head_.isEmpty() || (coding_ == Coding::Deflate && head_.size() < 2))
            return out;
        if (!start())
            return fail(DecodeError::Corrupt);
        block = head_;
    }
    for (qsizetype at = 0; at < block.size() && error_ == DecodeError::None; at += kMaxIn)
        inflateSome(block.sliced(at, std::min(kMaxIn, block.size() - at)), out);
    head_.clear();
    return error_ == DecodeError::None ? out : fail(error_);
}

Decoded BodyDecoder::finish()
{
    if (error_ != DecodeError::None)
        return fail(error_);
    const bool nothing = !z_->open && head_.isEmpty();
    if (coding_ == Coding::Identity || nothing || ended_)
        return {};
    return fail(DecodeError::Truncated);
}

} // namespace qb::collector
