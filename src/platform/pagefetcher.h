#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qb {

// What the page fetcher reports about one named read.
struct FetchReport {
    QString name; // property name: "RootURL" or "LinkURL"
    QString filePath; // on success: the downloaded file
    QString finalUrl; // on success after a redirect: where the page came from; else empty
    std::optional<qint32> errorCode; // on failure: an error code
    qint64 expected = 0; // byte count announced by the server (0 = none)
    qint64 received = 0; // bytes received
    int status = 0; // binding status 0..16: 0 error, 6 end of data

    // The value "cannot be read" when the read left neither a file nor a code.
    bool hasValue() const { return !filePath.isEmpty() || errorCode.has_value(); }
};

// Binding-status numbers used in progress reports.
namespace bind {
inline constexpr int Error = 0;
inline constexpr int FindingResource = 1;
inline constexpr int Connecting = 2;
inline constexpr int Redirecting = 3;
inline constexpr int BeginDownload = 4;
inline constexpr int Downloading = 5;
inline constexpr int EndDownload = 6;
} // namespace bind

// A host name that cannot be resolved (0x80072EE7 as a signed 32-bit value).
inline constexpr qint32 kUnresolvedHost = -2147012889;

inline const QString kRootRead = QStringLiteral("RootURL");
inline const QString kLinkRead = QStringLiteral("LinkURL");

// Downloads a URL into a temporary file, reads named by a property name.
class PageFetcher {
public:
    virtual ~PageFetcher() = default;
    // readType 1 = into a file; options 512 = always ask the server. Returns
    // false when the URL cannot be requested at all; nothing is reported then.
    virtual bool asyncRead(const QString& url, int readType, const QString& name, int options) = 0;
    // Cancels the read of that name; a read that is not outstanding is ignored.
    // A cancelled read reports nothing more.
    virtual void cancelAsyncRead(const QString& name) = 0;

    std::function<void(const FetchReport&)> onProgress;
    std::function<void(const FetchReport&)> onComplete;
};

} // namespace qb
