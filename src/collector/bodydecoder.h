#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace qb::collector {

// The content codings a body may arrive in.
enum class Coding { Identity, Gzip, Deflate };

// The coding a Content-Encoding value names: none or "identity", "gzip" (or
// "x-gzip"), "deflate", in any case. No value for any other coding, or for a
// list of several.
std::optional<Coding> codingOf(QByteArrayView contentEncoding);

// The coding to undo for a body of the file url names: none for an archive
// sent in its own coding (a ".gz" or ".tgz" as gzip, a ".Z" as compress),
// whose bytes as sent are the file; else what codingOf says.
std::optional<Coding> codingToUndo(QStringView url, QByteArrayView contentEncoding);

enum class DecodeError {
    None,
    Corrupt, // not a stream of its coding, or bytes after its end
    Truncated, // the body ended before the stream did
    TooLarge, // more output than the input can honestly make: a decompression bomb
};

struct Decoded {
    QByteArray bytes; // the decoded bytes of this block; none with an error
    DecodeError error = DecodeError::None;
};

// What a coded body may grow to. Deflate can make a thousand bytes of one,
// which no real file needs: past the first freeBytes, the output may be at
// most maxRatio times the coded bytes zlib has taken (not those fed: one
// block may hold far more than a bomb needs).
struct DecodeLimits {
    qint64 freeBytes = 16 * 1024 * 1024;
    qint64 maxRatio = 256;
};

// Takes decoded bytes as they are made, a piece of at most kDecodedPiece bytes
// at a time; false: the body is not wanted, decoding stops there.
using DecodeSink = std::function<bool(QByteArrayView)>;
inline constexpr qsizetype kDecodedPiece = 64 * 1024;

// Decodes a body fed in blocks of any size. "deflate" is read in both forms
// that servers send: zlib-wrapped, as the standard says, and raw; "gzip" may
// hold several members one after another. An empty body decodes to nothing.
// After an error the decoder gives only that error.
class BodyDecoder {
public:
    explicit BodyDecoder(Coding coding, DecodeLimits limits = {});
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Hands the block's output to sink piece by piece, so a block that grows a
    // thousandfold costs no more memory than one that does not. After a stop
    // the decoder is not fed again.
    DecodeError feed(QByteArrayView block, const DecodeSink& sink);
    // The block's whole output at once.
    Decoded feed(QByteArrayView block);
    // The body is over: Truncated if the stream was not.
    Decoded finish();

private:
    struct Stream;
    bool start();
    bool inflateSome(QByteArrayView in, const DecodeSink& sink);
    Decoded fail(DecodeError e);

    Coding coding_;
    DecodeLimits limits_;
    std::unique_ptr<Stream> z_;
    QByteArray head_; // a deflate body's first byte, until the second tells its form
    qint64 in_ = 0; // coded bytes zlib has taken
    qint64 out_ = 0;
    bool ended_ = false; // the stream (or gzip member) is complete
    DecodeError error_ = DecodeError::None;
};

} // namespace qb::collector
