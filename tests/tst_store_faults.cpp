// Storing runs over the real sockets against a loopback server that misbehaves
// in scripted ways. Each case checks the rows' icons, what is on disk (and
// that nothing else is: no temporary file, nothing outside the folder) and how
// many requests the server saw.

#include "app/storing.h"
#include "base/vocab.h"
#include "collector/downloadqueue.h"
#include "collector/localfault.h"
#include "collector/localname.h"
#include "collector/progress.h"
#include "compress.h"
#include "filesizelimit.h"
#include "realstore.h"
#include "testserver.h"
#include "views/storedfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>

using namespace qb;
using qb::test::TestServer;
using Reply = TestServer::Reply;

namespace {

// A path on the server and its replies, one per request (the last one repeats).
// "{origin}" in a reply stands for "http://127.0.0.1:<port>".
struct Served {
    QByteArray path;
    QList<Reply> replies;
};

// A row of the file list and how it must end.
struct Listed {
    QByteArray path; // the row's URL is the server's origin + path
    RowIcon icon; // at the end of the run
    QByteArray stored; // the bytes that must be on disk for it; null = no file
    QString storedAt; // below the storage folder; empty = the path without its "/"
    bool elsewhere = false; // served by the second server
    // Given up: how its tooltip's last line begins after the failure text;
    // "{store}" is the storage folder, "{tmp}" the folder above it.
    QString why = {};
    bool excluded = false; // left out by its answer: shown as given up, counted apart
};

struct Case {
    QList<Served> served;
    QList<Served> elsewhere; // served by a second server on another port of the same host
    QList<Listed> listed;
    QMap<QByteArray, int> hits; // requests the server must have seen per path
    QMap<QString, QByteArray> before; // files on disk before the run, below the folder
    int watchdogMs = 20000;
    int multi = 4;
    int retry = 2; // optRetry: three attempts per file
    int connections = -1; // connections the server must have accepted; -1 = any number
    QString message; // a text panel 1 must have shown (its beginning; "{store}", "{tmp}" as in why)
    bool folderBlocked = false; // a plain file stands where the folder's parent should be
    rlim_t fileSizeLimit = 0; // while the files are stored, none may grow past this (0 = no limit)
    enum { Plain, Tls, UntrustedTls } transport = Plain;
};

Reply raw(const QByteArray& bytes, bool closeAfter = true)
{
    Reply r;
    r.raw = bytes;
    r.closeAfter = closeAfter;
    return r;
}

Reply splitAt(Reply r, QList<int> cuts)
{
    r.splitAt = std::move(cuts);
    return r;
}

Reply stall()
{
    Reply r;
    r.stall = true;
    return r;
}

Listed stored(const QByteArray& path, const QByteArray& body, const QString& at = {})
{
    return { path, RowIcon::Stored, body, at };
}

const QString kNotOfType = QStringLiteral(u"種類が違うため除外");

Listed givenUp(const QByteArray& path, const QString& why)
{
    return { path, RowIcon::Failed, QByteArray(), QString(), false, why };
}

// Left out by its answer, for that reason: no failure.
Listed excluded(const QByteArray& path, const QString& why)
{
    return { path, RowIcon::Failed, QByteArray(), QString(), false, why, true };
}

// Stored from the second server: below the folder named after its host and port.
Listed storedElsewhere(const QByteArray& path, const QByteArray& body)
{
    return { path, RowIcon::Stored, body, QString(), true };
}

// A 200 that leaves the connection open for the next request.
Reply kept(const QByteArray& body, const QByteArray& version = "HTTP/1.1")
{
    return raw(
        version + " 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body, false);
}

// Reads the request and closes the connection without a byte of answer.
Reply hangUp()
{
    return raw({}, true);
}

// One text per cause.
const QString kGarbled = QStringLiteral(u"サーバーの応答を読めませんでした");
const QString kUndecodable = QStringLiteral(u"圧縮を解けませんでした");
const QString kSilent = QStringLiteral(u"サーバーの応答が途絶えました");
const QString kUnreachable = QStringLiteral(u"サーバーに接続できませんでした");
const QString kNotAFolder
    = QStringLiteral(u"格納フォルダに書き込めません（フォルダの場所に同じ名前のファイルがあります）: ");
const QString kFolderInTheWay
    = QStringLiteral(u"格納フォルダに書き込めません（ファイルの場所に同じ名前のフォルダがあります）: ");
const QString kDiskFull = QStringLiteral(u"格納フォルダに書き込めません（空き容量が足りません）: ");
const QString kNameTooLong
    = QStringLiteral(u"格納フォルダに書き込めません（名前がファイルシステムには長すぎます）: ");

// A 200 for whole whose connection closes after its first `cut` body bytes.
Reply cutShort(const QByteArray& whole, qsizetype cut, const QByteArray& extraHeaders)
{
    Reply r = TestServer::ok(whole, "application/octet-stream", extraHeaders);
    r.raw.chop(whole.size() - cut);
    return r;
}

const QString kReservedMessage = QStringLiteral(u"作業用のファイルと同じ名前のURLは格納できません: ");
const QString kPageMessage = QStringLiteral(u"ファイルではなくWebページが送られてきました: ");

} // namespace

Q_DECLARE_METATYPE(Case)

class TestStoreFaults : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void localFaultNamesItsCause_data();
    void localFaultNamesItsCause();
};

// The system's error numbers a write step may come back with, and what each
// tells the user. No permission cannot be had for real as root (the folder
// rows above are the ones root meets), so its numbers are named here.
void TestStoreFaults::localFaultNamesItsCause_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("text");
    const QString head = QStringLiteral(u"格納フォルダに書き込めません");
    const int open = static_cast<int>(collector::WriteFault::CannotOpen);
    const int write = static_cast<int>(collector::WriteFault::CannotWrite);
    const int commit = static_cast<int>(collector::WriteFault::CannotCommit);
    QTest::newRow("no permission") << open << EACCES
                                   << head + QStringLiteral(u"（書き込む権限がありません）: /s/d/");
    QTest::newRow("not permitted") << open << EPERM
                                   << head + QStringLiteral(u"（書き込む権限がありません）: /s/d/");
    QTest::newRow("read-only file system")
        << open << EROFS << head + QStringLiteral(u"（書き込む権限がありません）: /s/d/");
    QTest::newRow("no room") << write << ENOSPC << head + QStringLiteral(u"（空き容量が足りません）: /s/d/");
    QTest::newRow("over the quota") << write << EDQUOT
                                    << head + QStringLiteral(u"（空き容量が足りません）: /s/d/");
    QTest::newRow("name too long") << commit << ENAMETOOLONG
                                   << head
            + QStringLiteral(u"（名前がファイルシステムには長すぎます）: /s/d/f.jpg");
    QTest::newRow("a folder in the way")
        << commit << EISDIR
        << head + QStringLiteral(u"（ファイルの場所に同じ名前のフォルダがあります）: /s/d/f.jpg");
    QTest::newRow("another fault") << write << EIO << head + QStringLiteral(": /s/d/");
    QTest::newRow("no file name") << static_cast<int>(collector::WriteFault::NoFileName) << 0
                                  << QStringLiteral(u"ファイル名のないURLは格納できません: http://h/d/");
}

void TestStoreFaults::localFaultNamesItsCause()
{
    QFETCH(int, fault);
    QFETCH(int, err);
    QFETCH(QString, text);
    const FailReason why = collector::localFaultOf(static_cast<collector::WriteFault>(fault), err,
        QStringLiteral("/s/d/f.jpg"), QStringLiteral("http://h/d/"));
    QCOMPARE(textOf(why), text);
}

void TestStoreFaults::run_data()
{
    QTest::addColumn<Case>("c");
    const QByteArray body = test::bytesOf(20000, 1);
    const QByteArray small = test::bytesOf(5000, 2);
    const QByteArray head = TestServer::ok(body, "application/octet-stream").raw;
    const int headLen = static_cast<int>(head.indexOf("\r\n\r\n") + 4);
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const int retries = 2; // the World's optRetry is set to this below: three attempts per file

    {
        Case c;
        c.served = { { "/len.bin", { TestServer::ok(body) } } };
        c.listed = { stored("/len.bin", body) };
        c.hits = { { "/len.bin", 1 } };
        QTest::newRow("200 with length") << c;
    }
    {
        Case c;
        c.served = { { "/nolen.bin", { TestServer::noLength(body) } } };
        c.listed = { stored("/nolen.bin", body) };
        c.hits = { { "/nolen.bin", 1 } };
        QTest::newRow("no length, the close ends it") << c;
    }
    {
        Case c;
        Reply r = TestServer::chunked({ body.left(7000), body.mid(7000, 1), body.mid(7001) });
        r.closeAfter = false; // the last chunk ends it, not the close
        QList<int> cuts;
        for (int at = headLen - 3; at < r.raw.size(); at += 997)
            cuts << at;
        cuts << headLen + 1 << headLen + 7003 << headLen + 7006;
        std::sort(cuts.begin(), cuts.end());
        c.served = { { "/chunked.bin", { splitAt(r, cuts) } } };
        c.listed = { stored("/chunked.bin", body) };
        c.hits = { { "/chunked.bin", 1 } };
        QTest::newRow("chunked, split across reads") << c;
    }
    {
        Case c;
        c.served = { { "/badchunk.bin", { raw(chunkedHead + "4\r\nabcd\r\nzz\r\nefgh\r\n0\r\n\r\n") } } };
        c.listed = { givenUp("/badchunk.bin", kGarbled) };
        c.hits = { { "/badchunk.bin", retries + 1 } };
        QTest::newRow("bad chunk size") << c;
    }
    {
        // The server codes the file though we asked for none: what lands on disk is the file itself.
        Case c;
        const QByteArray gzipHead = "Content-Encoding: gzip\r\n";
        const QByteArray deflateHead = "Content-Encoding: deflate\r\n";
        c.served = { { "/coded/g.bin", { TestServer::ok(test::gzipped(body), "image/jpeg", gzipHead) } },
            { "/coded/z.bin", { TestServer::ok(test::zlibWrapped(body), "image/jpeg", deflateHead) } },
            { "/coded/raw.bin", { TestServer::ok(test::rawDeflated(small), "image/jpeg", deflateHead) } },
            { "/coded/chunked.bin",
                { TestServer::chunked({ test::gzipped(small).left(9), test::gzipped(small).mid(9) },
                    "image/jpeg", gzipHead) } } };
        c.listed = { stored("/coded/g.bin", body), stored("/coded/z.bin", body),
            stored("/coded/raw.bin", small), stored("/coded/chunked.bin", small) };
        c.hits = { { "/coded/g.bin", 1 }, { "/coded/z.bin", 1 }, { "/coded/raw.bin", 1 },
            { "/coded/chunked.bin", 1 } };
        QTest::newRow("gzip and deflate bodies decoded") << c;
    }
    {
        // A body that does not decode, or in a coding we cannot undo, is never
        // stored as it came: failed attempts, and nothing under the name.
        Case c;
        QByteArray broken = test::gzipped(body);
        broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x5A);
        c.served = { { "/coded/broken.bin",
                         { TestServer::ok(broken, "image/jpeg", "Content-Encoding: gzip\r\n") } },
            { "/coded/cut.bin",
                { TestServer::ok(
                    test::gzipped(body).chopped(40), "image/jpeg", "Content-Encoding: gzip\r\n") } },
            { "/coded/br.bin", { TestServer::ok(body, "image/jpeg", "Content-Encoding: br\r\n") } },
            { "/coded/later.bin",
                { TestServer::ok(broken, "image/jpeg", "Content-Encoding: gzip\r\n"),
                    TestServer::ok(small) } } };
        c.listed = { givenUp("/coded/broken.bin", kUndecodable), givenUp("/coded/cut.bin", kUndecodable),
            givenUp("/coded/br.bin", kUndecodable), stored("/coded/later.bin", small) };
        c.hits = { { "/coded/broken.bin", retries + 1 }, { "/coded/cut.bin", retries + 1 },
            { "/coded/br.bin", retries + 1 }, { "/coded/later.bin", 2 } };
        QTest::newRow("coded bodies that do not decode") << c;
    }
    {
        // Many blocks through the one kept buffer: every byte in its place.
        Case c;
        constexpr qint64 big = 24 * 1024 * 1024 + 12345;
        Reply r = raw("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big) + "\r\n\r\n", false);
        r.streamBytes = big;
        c.served = { { "/big/len.bin", { r } } };
        c.listed = { stored("/big/len.bin", TestServer::pattern(0, big)) };
        c.hits = { { "/big/len.bin", 1 } };
        QTest::newRow("a large body in many blocks") << c;
    }
    {
        // One file per offset: the first block ends at every byte of the header in turn.
        Case c;
        for (int at = 1; at < headLen + 2; ++at) {
            const QByteArray path = "/split/" + QByteArray::number(at) + ".bin";
            const QByteArray b = test::bytesOf(2000, static_cast<quint32>(100 + at));
            c.served << Served { path, { splitAt(TestServer::ok(b, "application/octet-stream"), { at }) } };
            c.listed << stored(path, b);
            c.hits[path] = 1;
        }
        QTest::newRow("header split at every offset") << c;
    }
    {
        Case c;
        c.served = { { "/gone.bin", { TestServer::status(404, "<html>Not Found</html>") } },
            { "/gone410.bin", { TestServer::status(410, "<html>Gone</html>") } } };
        c.listed = { givenUp("/gone.bin", QStringLiteral(u"HTTP 404 Not Found（ファイルが見つかりません）")),
            givenUp("/gone410.bin", QStringLiteral(u"HTTP 410")) };
        c.hits = { { "/gone.bin", 1 }, { "/gone410.bin", 1 } };
        QTest::newRow("404 and 410 given up at once") << c;
    }
    {
        Case c;
        c.served = { { "/err.bin", { TestServer::status(500, "<html>oops</html>") } } };
        c.listed = { givenUp("/err.bin", "HTTP 500 Internal Server Error") };
        c.hits = { { "/err.bin", retries + 1 } };
        QTest::newRow("500 retried, then given up") << c;
    }
    {
        Case c;
        c.served = { { "/flaky.bin", { TestServer::status(503), TestServer::ok(body) } } };
        c.listed = { stored("/flaky.bin", body) };
        c.hits = { { "/flaky.bin", 2 } };
        QTest::newRow("503, then stored on the retry") << c;
    }
    {
        Case c;
        c.served = { { "/abs-old.bin", { TestServer::redirect(302, "{origin}/moved/abs-new.bin") } },
            { "/moved/abs-new.bin", { TestServer::ok(body) } } };
        c.listed = { stored("/abs-old.bin", body, "moved/abs-new.bin") };
        c.hits = { { "/abs-old.bin", 1 }, { "/moved/abs-new.bin", 1 } };
        QTest::newRow("absolute redirect") << c;
    }
    {
        Case c;
        c.served = { { "/r/rel-old.bin", { TestServer::redirect(301, "../moved/rel-new.bin") } },
            { "/moved/rel-new.bin", { TestServer::ok(body) } } };
        c.listed = { stored("/r/rel-old.bin", body, "moved/rel-new.bin") };
        c.hits = { { "/r/rel-old.bin", 1 }, { "/moved/rel-new.bin", 1 } };
        QTest::newRow("relative redirect") << c;
    }
    {
        Case c;
        c.served = { { "/loop-a", { TestServer::redirect(302, "/loop-b") } },
            { "/loop-b", { TestServer::redirect(302, "{origin}/loop-a") } } };
        c.listed = { givenUp("/loop-a", "HTTP 302 Found") };
        c.hits = { { "/loop-a", 2 }, { "/loop-b", 1 } }; // each hop uses one attempt
        QTest::newRow("redirect loop") << c;
    }
    {
        Case c;
        // The connection stays open: the announced length alone must end the transfer.
        c.served = { { "/more.bin",
            { raw("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + small + "EXTRA", false) } } };
        c.listed = { stored("/more.bin", small) };
        c.hits = { { "/more.bin", 1 } };
        QTest::newRow("more bytes than announced") << c;
    }
    {
        Case c;
        c.served = { { "/short.bin",
            { raw("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + body.left(9000)) } } };
        c.listed
            = { givenUp("/short.bin", QStringLiteral(u"転送が途中で切れました（9,000 / 20,000 バイト）")) };
        c.hits = { { "/short.bin", retries + 1 } };
        QTest::newRow("close before the length") << c;
    }
    {
        Case c;
        c.watchdogMs = 300;
        c.served
            = { { "/stall.bin", { stall() } }, { "/stall-once.bin", { stall(), TestServer::ok(small) } } };
        c.listed = { givenUp("/stall.bin", kSilent), stored("/stall-once.bin", small) };
        c.hits = { { "/stall.bin", retries + 1 }, { "/stall-once.bin", 2 } };
        QTest::newRow("stall ended by the watchdog") << c;
    }
    {
        Case c;
        Reply cut = raw("HTTP/1.1 200 OK\r\nContent-Length: 20000\r\n\r\n" + body.left(12000));
        cut.resetAfter = true;
        // The retry's body is shorter than what the first attempt left: no stale bytes may follow it.
        c.served = { { "/reset.bin", { cut, TestServer::ok(small) } }, { "/reset-always.bin", { cut } } };
        c.listed = { stored("/reset.bin", small),
            givenUp(
                "/reset-always.bin", QStringLiteral(u"転送が途中で切れました（12,000 / 20,000 バイト）")) };
        c.hits = { { "/reset.bin", 2 }, { "/reset-always.bin", retries + 1 } };
        QTest::newRow("reset mid-body") << c;
    }
    {
        // The size the server names tells this file from another of its name.
        Case c;
        const QByteArray here = "the copy already here";
        c.before = { { "have/it.bin", here }, { "have/other.bin", here }, { "have/two.bin", here },
            { "have/two (2).bin", "x" }, { "have/empty.bin", "" } };
        c.served = { { "/have/it.bin", { TestServer::ok(QByteArray(here.size(), 'n')) } },
            { "/have/other.bin", { TestServer::ok(body) } }, { "/have/two.bin", { TestServer::ok(body) } },
            { "/have/empty.bin", { TestServer::ok(small) } },
            { "/have/nolen.bin", { TestServer::noLength(small) } } };
        c.before["have/nolen.bin"] = here;
        c.listed = { stored("/have/it.bin", here), stored("/have/other.bin", body, "have/other (2).bin"),
            stored("/have/two.bin", body, "have/two (3).bin"), stored("/have/empty.bin", small),
            stored("/have/nolen.bin", here) };
        c.hits = { { "/have/it.bin", 1 }, { "/have/other.bin", 1 }, { "/have/two.bin", 1 },
            { "/have/empty.bin", 1 }, { "/have/nolen.bin", 1 } };
        QTest::newRow("a file of its name on disk") << c;
    }
    {
        // The Location's file is on disk, of the size announced: found, not stored again.
        Case c;
        c.before = { { "moved/on-disk.bin", test::bytesOf(20000, 3) } };
        c.served = { { "/to-disk.bin", { TestServer::redirect(302, "{origin}/moved/on-disk.bin") } },
            { "/moved/on-disk.bin", { TestServer::ok(body) } } };
        c.listed = { stored("/to-disk.bin", test::bytesOf(20000, 3), "moved/on-disk.bin") };
        c.hits = { { "/to-disk.bin", 1 }, { "/moved/on-disk.bin", 1 } };
        QTest::newRow("redirect to a file on disk") << c;
    }
    {
        // A small body of a file found on disk is read out, a large one is
        // dropped unread: either way the file is found, and not stored again.
        Case c;
        c.multi = 1;
        const QByteArray large = test::bytesOf(100000, 4);
        c.before = { { "f/1.bin", small }, { "f/2.bin", large } };
        c.served = { { "/f/1.bin", { kept(test::bytesOf(5000, 5)) } }, { "/f/2.bin", { kept(large) } },
            { "/f/3.bin", { kept(small) } } };
        c.listed = { stored("/f/1.bin", small), stored("/f/2.bin", large), stored("/f/3.bin", small) };
        c.hits = { { "/f/1.bin", 1 }, { "/f/2.bin", 1 }, { "/f/3.bin", 1 } };
        QTest::newRow("files found on disk, small and large bodies") << c;
    }
    {
        Case c;
        // The request goes out with its dot segments resolved, as a server reads it.
        c.served = { { "/up.bin", { TestServer::ok(body) } }, { "/enc.bin", { TestServer::ok(small) } },
            { "/b/..%20/...%20/dots.bin", { TestServer::ok(small) } } };
        c.listed = { stored("/a/../../../up.bin", body, "up.bin"),
            stored("/%2e%2e/%2E%2e/.%2E/enc.bin", small, "enc.bin"),
            stored("/b/.. /... /dots.bin", small, "dots.bin") };
        c.hits = { { "/up.bin", 1 }, { "/enc.bin", 1 }, { "/b/..%20/...%20/dots.bin", 1 } };
        QTest::newRow("traversal stays inside the folder") << c;
    }
    {
        // Unwritable even for root: the file's folder is a plain file.
        Case c;
        c.before = { { "sub", "" } };
        c.served = { { "/sub/ro.bin", { TestServer::ok(body) } } };
        c.listed = { givenUp("/sub/ro.bin", kNotAFolder + "{store}/sub") };
        c.hits = { { "/sub/ro.bin", 1 } }; // the local side's fault: not asked again
        c.message = kNotAFolder + "{store}/sub";
        QTest::newRow("the file's folder is a plain file") << c;
    }
    {
        Case c;
        c.served = { { "/%E7%94%BB%E5%83%8F/%E5%86%99%E7%9C%9F%201.jpg", { TestServer::ok(small) } } };
        c.listed = { stored("/画像/写真 1.jpg", small) };
        c.hits = { { "/%E7%94%BB%E5%83%8F/%E5%86%99%E7%9C%9F%201.jpg", 1 } };
        QTest::newRow("non-ASCII path goes out percent-encoded") << c;
    }
    {
        Case c;
        c.transport = Case::Tls;
        c.served = { { "/secure.bin", { TestServer::ok(body) } } };
        c.listed = { stored("/secure.bin", body) };
        c.hits = { { "/secure.bin", 1 } };
        QTest::newRow("https") << c;
    }
    {
        Case c;
        c.transport = Case::UntrustedTls;
        c.served = { { "/secure.bin", { TestServer::ok(body) } } };
        c.listed = { givenUp("/secure.bin", kUnreachable) };
        c.hits = { { "/secure.bin", 0 } }; // the handshake fails before any request
        QTest::newRow("https, certificate not trusted") << c;
    }
    {
        // Unwritable even for root: no folder can be made below a plain file.
        Case c;
        c.folderBlocked = true;
        c.served = { { "/nowhere.bin", { TestServer::ok(body) } } };
        c.listed = { givenUp("/nowhere.bin", kNotAFolder + "{tmp}/blocker") };
        c.hits = { { "/nowhere.bin", 1 } };
        c.message = kNotAFolder + "{tmp}/blocker";
        QTest::newRow("storage folder cannot be made") << c;
    }
    {
        // A folder where the file must go: the whole body arrives, its rename fails.
        Case c;
        c.before = { { "taken.bin/inside", "kept" } };
        c.served = { { "/taken.bin", { TestServer::ok(body) } } };
        c.listed = { givenUp("/taken.bin", kFolderInTheWay + "{store}/taken.bin") };
        c.hits = { { "/taken.bin", 1 } };
        c.message = kFolderInTheWay;
        QTest::newRow("rename onto the target fails") << c;
    }
    {
        // A full disk, as far as a write can tell: no file may grow past 8 KiB, root's neither.
        Case c;
        c.fileSizeLimit = 8192;
        c.served = { { "/full/big.bin", { TestServer::ok(body) } },
            { "/full/small.bin", { TestServer::ok("fits") } } };
        c.listed
            = { givenUp("/full/big.bin", kDiskFull + "{store}/full/"), stored("/full/small.bin", "fits") };
        c.hits = { { "/full/big.bin", 1 }, { "/full/small.bin", 1 } };
        c.message = kDiskFull;
        QTest::newRow("disk full") << c;
    }
    {
        // 300 bytes in one name, of a folder or of the file: past what the file system takes.
        Case c;
        const QByteArray longName(300, 'n');
        c.served = { { "/long/" + longName + ".bin", { TestServer::ok(small) } },
            { "/" + longName + "/f.bin", { TestServer::ok(small) } } };
        c.listed
            = { givenUp("/long/" + longName + ".bin", kNameTooLong + "{store}/long/" + longName + ".bin"),
                  givenUp("/" + longName + "/f.bin", kNameTooLong + "{store}/" + longName + "/f.bin") };
        c.hits = { { "/long/" + longName + ".bin", 1 }, { "/" + longName + "/f.bin", 1 } };
        c.message = kNameTooLong;
        QTest::newRow("name too long") << c;
    }
    {
        // A site's file named like one of our part files or sidecars would take
        // a part's place, and the next run's sweep would remove it.
        Case c;
        c.served = { { "/pics/.a.jpg.part", { TestServer::ok(small) } },
            { "/pics/.a.jpg.RESUME", { TestServer::ok(small) } }, { "/pics/a.jpg", { TestServer::ok(body) } },
            { "/pics/.part", { TestServer::ok(small) } } };
        c.listed = { givenUp("/pics/.a.jpg.part", kReservedMessage),
            givenUp("/pics/.a.jpg.RESUME", kReservedMessage), stored("/pics/a.jpg", body),
            stored("/pics/.part", small) };
        c.hits = { { "/pics/.a.jpg.part", 1 }, { "/pics/.a.jpg.RESUME", 1 }, { "/pics/a.jpg", 1 },
            { "/pics/.part", 1 } };
        c.message = kReservedMessage;
        QTest::newRow("names of part files refused") << c;
    }
    {
        Case c;
        c.served = { { "/empty.bin", { TestServer::ok({}) } },
            { "/empty-chunked.bin", { TestServer::chunked({}) } },
            { "/empty-close.bin", { TestServer::noLength({}) } } };
        c.listed
            = { stored("/empty.bin", ""), stored("/empty-chunked.bin", ""), stored("/empty-close.bin", "") };
        c.hits = { { "/empty.bin", 1 }, { "/empty-chunked.bin", 1 }, { "/empty-close.bin", 1 } };
        QTest::newRow("empty bodies stored as empty files") << c;
    }
    {
        const QByteArray page = "\xEF\xBB\xBF \r\n<!DOCTYPE HTML><html><body>no hot-linking</body></html>";
        Case c;
        c.served = { { "/guard.jpg", { splitAt(TestServer::ok(page), { headLen + 6 }) } },
            { "/guard2.zip", { TestServer::chunked({ "  <", "HtMl>nope</html>" }) } },
            { "/notes.txt", { TestServer::ok(page) } }, { "/fine.gif", { TestServer::ok("GIF89a<html>") } },
            { "/big.jpg?size=l", { TestServer::ok(page) } },
            { "/view.php?f=a.jpg", { TestServer::ok(page) } } };
        // The type is the path's, whatever the query says; a path that does not
        // say (view.php) is a jpg only when its answer says so.
        c.listed = { givenUp("/guard.jpg", kPageMessage), givenUp("/guard2.zip", kPageMessage),
            stored("/notes.txt", page), stored("/fine.gif", "GIF89a<html>"),
            givenUp("/big.jpg?size=l", kPageMessage), excluded("/view.php?f=a.jpg", kNotOfType) };
        c.hits = { { "/guard.jpg", 1 }, { "/guard2.zip", 1 }, { "/notes.txt", 1 }, { "/fine.gif", 1 },
            { "/big.jpg?size=l", 1 }, { "/view.php?f=a.jpg", 1 } };
        c.message = kPageMessage;
        QTest::newRow("web page instead of a binary file") << c;
    }
    {
        Case c;
        c.served = { { "/busy.bin", { TestServer::status(503, {}, "Retry-After: 1"), TestServer::ok(body) } },
            { "/slow.bin",
                { TestServer::status(429, {}, "Retry-After: Fri, 31 Dec 1999 23:59:59 GMT"),
                    TestServer::ok(small) } } };
        c.listed = { stored("/busy.bin", body), stored("/slow.bin", small) };
        c.hits = { { "/busy.bin", 2 }, { "/slow.bin", 2 } };
        QTest::newRow("503 and 429 with Retry-After") << c;
    }
    // Resumed transfers: the first attempt is cut after 1000 of 3000 bytes, and
    // the server answers the ranged request however it likes.
    const QByteArray v1 = test::bytesOf(3000, 11);
    const QByteArray v2 = test::bytesOf(3000, 12);
    const QByteArray tag1 = "ETag: \"v1\"";
    const QByteArray tag2 = "ETag: \"v2\"";
    {
        // The server ignores If-Range: a 206 of another version, or of none, is not spliced on.
        Case c;
        const QByteArray date = "\r\nDate: Mon, 07 Nov 1994 08:49:37 GMT";
        const QByteArray lm1 = "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT" + date;
        const QByteArray lm2 = "Last-Modified: Sun, 06 Nov 1994 09:00:00 GMT" + date;
        c.served = { { "/ver/etag.bin",
                         { cutShort(v1, 1000, tag1), TestServer::partial(v2, 1000, 2999, tag2),
                             TestServer::ok(v2, "application/octet-stream", tag2) } },
            { "/ver/date.bin",
                { cutShort(v1, 1000, lm1), TestServer::partial(v2, 1000, 2999, lm2),
                    TestServer::ok(v2, "application/octet-stream", lm2) } },
            { "/ver/none.bin",
                { cutShort(v1, 1000, tag1), TestServer::partial(v1, 1000, 2999),
                    TestServer::ok(v1, "application/octet-stream", tag1) } } };
        c.listed = { stored("/ver/etag.bin", v2), stored("/ver/date.bin", v2), stored("/ver/none.bin", v1) };
        c.hits = { { "/ver/etag.bin", 3 }, { "/ver/date.bin", 3 }, { "/ver/none.bin", 3 } };
        QTest::newRow("resume: a 206 of another version starts over") << c;
    }
    {
        // A 206 is framed by its range, and the file is whole only at its total.
        Case c;
        Reply longer = TestServer::partial(v1, 1000, 2999, tag1);
        longer.raw.replace("Content-Length: 2000", "Content-Length: 2040");
        longer.raw += QByteArray(40, 'x');
        Reply open = TestServer::partial(v1, 1000, 2999, tag1);
        open.raw.replace("Content-Length: 2000\r\n", "");
        open.raw.chop(1500); // no length: the close ends it 500 bytes into its range
        c.served = { { "/piece/short.bin",
                         { cutShort(v1, 1000, tag1), TestServer::partial(v1, 1000, 1999, tag1),
                             TestServer::partial(v1, 2000, 2999, tag1) } },
            { "/piece/long.bin",
                { cutShort(v1, 1000, tag1), longer, TestServer::partial(v1, 1000, 2999, tag1) } },
            { "/piece/cut.bin",
                { cutShort(v1, 1000, tag1), open, TestServer::partial(v1, 1500, 2999, tag1) } } };
        c.listed
            = { stored("/piece/short.bin", v1), stored("/piece/long.bin", v1), stored("/piece/cut.bin", v1) };
        c.hits = { { "/piece/short.bin", 3 }, { "/piece/long.bin", 3 }, { "/piece/cut.bin", 3 } };
        QTest::newRow("resume: a 206 is its range, the file its total") << c;
    }
    {
        // Asking for the whole file again after a refused resume is the next attempt.
        Case c;
        c.retry = 1;
        c.served = { { "/again/range.bin",
                         { cutShort(v1, 1000, tag1), TestServer::partial(v1, 990, 2999, tag1),
                             TestServer::ok(v1, "application/octet-stream", tag1) } },
            { "/again/416.bin",
                { cutShort(v1, 1000, tag1), TestServer::status(416),
                    TestServer::ok(v1, "application/octet-stream", tag1) } } };
        c.listed = { givenUp("/again/range.bin", QStringLiteral(u"サーバーの応答が要求に合いませんでした")),
            givenUp("/again/416.bin", "HTTP 416") };
        c.hits = { { "/again/range.bin", 2 }, { "/again/416.bin", 2 } };
        QTest::newRow("resume: starting over uses an attempt") << c;
    }
    {
        // An archive sent in its own coding is the file as it is; other files are decoded.
        Case c;
        const QByteArray gz = test::gzipped(body);
        const QByteArray z = "\x1f\x9d\x90" + small; // the bytes of a .Z need not be undone
        const QByteArray gzip = "Content-Encoding: gzip";
        c.served = { { "/arc/a.tar.gz", { TestServer::ok(gz, "application/x-tar", gzip) } },
            { "/arc/b.TGZ", { TestServer::ok(gz, "application/x-tar", "Content-Encoding: x-gzip") } },
            { "/arc/c.gz?v=2", { TestServer::ok(gz, "application/octet-stream", gzip) } },
            { "/arc/d.Z", { TestServer::ok(z, "application/octet-stream", "Content-Encoding: compress") } },
            { "/arc/e.Z", { TestServer::ok(z, "application/octet-stream", "Content-Encoding: x-compress") } },
            { "/arc/f.tar", { TestServer::ok(gz, "application/x-tar", gzip) } } };
        c.listed = { stored("/arc/a.tar.gz", gz), stored("/arc/b.TGZ", gz),
            stored("/arc/c.gz?v=2", gz, "arc/c_v=2.gz"), stored("/arc/d.Z", z), stored("/arc/e.Z", z),
            stored("/arc/f.tar", body) };
        c.hits = { { "/arc/a.tar.gz", 1 }, { "/arc/b.TGZ", 1 }, { "/arc/c.gz?v=2", 1 }, { "/arc/d.Z", 1 },
            { "/arc/e.Z", 1 }, { "/arc/f.tar", 1 } };
        QTest::newRow("archives in their own coding stored as sent") << c;
    }
    // Kept-alive connections, one socket so that the files queue up on it.
    {
        Case c;
        c.multi = 1;
        c.served = { { "/k/1.bin", { kept(body) } }, { "/k/2.bin", { kept(small) } },
            { "/k/3.bin", { splitAt(TestServer::chunked({ small, body }), { 40, 3000 }) } } };
        c.served[2].replies[0].closeAfter = false;
        c.served[2].replies[0].raw.replace("Connection: close\r\n", "");
        c.listed = { stored("/k/1.bin", body), stored("/k/2.bin", small), stored("/k/3.bin", small + body) };
        c.hits = { { "/k/1.bin", 1 }, { "/k/2.bin", 1 }, { "/k/3.bin", 1 } };
        c.connections = 1;
        QTest::newRow("keep-alive: one connection for the host") << c;
    }
    {
        Case c;
        c.multi = 1;
        c.retry = 0; // a counted failure would give the file up
        Reply quiet = kept(small);
        quiet.closeAfter = true; // closes after each reply without saying so
        c.served = { { "/q/1.bin", { quiet } }, { "/q/2.bin", { quiet } }, { "/q/3.bin", { quiet } } };
        c.listed = { stored("/q/1.bin", small), stored("/q/2.bin", small), stored("/q/3.bin", small) };
        c.hits = { { "/q/1.bin", 1 }, { "/q/2.bin", 1 }, { "/q/3.bin", 1 } };
        c.connections = 3;
        QTest::newRow("keep-alive: server closes after each reply") << c;
    }
    {
        Case c;
        c.multi = 1;
        c.served = { { "/c/1.bin", { TestServer::ok(body) } }, { "/c/2.bin", { TestServer::ok(small) } },
            { "/o/1.bin", { kept(small, "HTTP/1.0") } }, { "/o/2.bin", { kept(body, "HTTP/1.0") } } };
        c.listed = { stored("/c/1.bin", body), stored("/c/2.bin", small), stored("/o/1.bin", small),
            stored("/o/2.bin", body) };
        c.hits = { { "/c/1.bin", 1 }, { "/c/2.bin", 1 }, { "/o/1.bin", 1 }, { "/o/2.bin", 1 } };
        c.connections = 4;
        QTest::newRow("keep-alive: Connection close and HTTP/1.0 not reused") << c;
    }
    {
        Case c;
        c.multi = 1;
        c.retry = 0;
        c.served = { { "/r/1.bin", { kept(small) } }, { "/r/2.bin", { hangUp(), kept(body) } } };
        c.listed = { stored("/r/1.bin", small), stored("/r/2.bin", body) };
        c.hits = { { "/r/1.bin", 1 }, { "/r/2.bin", 2 } };
        c.connections = 2;
        QTest::newRow("keep-alive: closed before the answer, sent again") << c;
    }
    {
        Case c;
        c.multi = 1;
        c.watchdogMs = 300;
        c.served = { { "/s/1.bin", { kept(small) } }, { "/s/2.bin", { stall(), kept(body) } } };
        c.listed = { stored("/s/1.bin", small), stored("/s/2.bin", body) };
        c.hits = { { "/s/1.bin", 1 }, { "/s/2.bin", 2 } };
        c.connections = 2;
        QTest::newRow("keep-alive: stall on a reused connection") << c;
    }
    {
        Case c;
        c.multi = 1;
        c.transport = Case::Tls;
        c.served = { { "/t/1.bin", { kept(small) } }, { "/t/2.bin", { kept(body) } } };
        c.listed = { stored("/t/1.bin", small), stored("/t/2.bin", body) };
        c.hits = { { "/t/1.bin", 1 }, { "/t/2.bin", 1 } };
        c.connections = 1;
        QTest::newRow("keep-alive over https") << c;
    }
    {
        // Content-Length: 0 ends the body at once: nothing waits for a close, and the connection goes on.
        Case c;
        c.multi = 1;
        c.watchdogMs = 300;
        c.served = { { "/z/empty.jpg", { kept({}) } }, { "/z/empty.bin", { kept({}) } },
            { "/z/next.jpg", { kept(small) } } };
        c.listed = { stored("/z/empty.jpg", ""), stored("/z/empty.bin", ""), stored("/z/next.jpg", small) };
        c.hits = { { "/z/empty.jpg", 1 }, { "/z/empty.bin", 1 }, { "/z/next.jpg", 1 } };
        c.connections = 1;
        QTest::newRow("keep-alive: empty bodies by their length") << c;
    }
    {
        // The same host on another port is another server: its file needs its own connection.
        Case c;
        c.multi = 1;
        c.served = { { "/p/1.bin", { kept(small) } } };
        c.elsewhere = { { "/p/2.bin", { kept(body) } } };
        c.listed = { stored("/p/1.bin", small), storedElsewhere("/p/2.bin", body) };
        c.hits = { { "/p/1.bin", 1 }, { "/p/2.bin", 1 } };
        c.connections = 1; // on each server
        QTest::newRow("keep-alive: another port, another connection") << c;
    }
}

void TestStoreFaults::run()
{
    QFETCH(Case, c);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString blocker = tmp.path() + "/blocker";
    const QString folder = c.folderBlocked ? blocker + "/store" : tmp.path() + "/store";
    if (c.folderBlocked) {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    for (auto it = c.before.cbegin(); it != c.before.cend(); ++it) {
        QVERIFY(QDir().mkpath(QFileInfo(folder + '/' + it.key()).path()));
        QFile f(folder + '/' + it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    TestServer server;
    if (c.transport == Case::Plain) {
        QVERIFY(server.listen());
    } else {
        QVERIFY2(server.listenTls(), "a TLS backend is needed for the https rows");
    }
    struct Trust {
        bool on;
        ~Trust()
        {
            if (on)
                TestServer::distrustCertificate();
        }
    } trust { c.transport == Case::Tls };
    if (trust.on)
        TestServer::trustCertificate();
    const QByteArray origin = server.url(QString()).toLatin1();
    TestServer other;
    if (!c.elsewhere.isEmpty())
        QVERIFY(other.listen());
    const QByteArray otherOrigin = other.url(QString()).toLatin1();
    const auto serve = [&origin](TestServer& on, const QList<Served>& served) {
        for (const Served& sv : served) {
            QList<Reply> replies = sv.replies;
            for (Reply& r : replies)
                r.raw.replace("{origin}", origin);
            auto n = std::make_shared<int>(0);
            on.route(sv.path, [replies, n](const QByteArray&) {
                return replies[std::min<qsizetype>((*n)++, replies.size() - 1)];
            });
        }
    };
    serve(server, c.served);
    serve(other, c.elsewhere);

    test::RealStore rig;
    Shared& s = rig.w.s;
    rig.w.timing.watchdogMs = c.watchdogMs;
    // Short pauses before retries, a server's Retry-After capped as short.
    rig.w.timing.retryPauseMs = 20;
    rig.w.timing.retryPauseCapMs = 40;
    rig.w.timing.retryAfterCapMs = 60;
    s.opt.retry = c.retry;
    s.opt.multi = c.multi;
    s.str.storeFolder = folder;
    s.str.siteBase = QString::fromLatin1(origin) + '/';
    s.str.pageUrl = QString::fromLatin1(origin) + "/index.html";
    for (const Listed& l : c.listed)
        rig.w.addRow(
            QString::fromUtf8((l.elsewhere ? otherOrigin : origin) + l.path), QString::fromUtf8(l.path));

    {
        std::optional<test::FileSizeLimit> limit;
        if (c.fileSizeLimit > 0)
            limit.emplace(c.fileSizeLimit);
        beginStoring(rig.w.house);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.w.status.text(panel::Message).endsWith(u"個の取得を完了しました"), 30000);
    }
    const auto place = [&](QString text) {
        return text.replace(QStringLiteral("{store}"), folder).replace(QStringLiteral("{tmp}"), tmp.path());
    };

    QMap<QString, QByteArray> expected;
    if (c.folderBlocked)
        expected["blocker"] = "";
    for (auto it = c.before.cbegin(); it != c.before.cend(); ++it)
        expected["store/" + it.key()] = it.value();
    int givenUpRows = 0;
    int excludedRows = 0;
    for (int r = 1; r <= rig.w.list.rowCount(); ++r) {
        const Listed& l = c.listed[r - 1];
        // The network stack reads a chunk size that is no number as the last
        // chunk, and the bytes before it come as a whole body.
        QEXPECT_FAIL("bad chunk size", "the stack's chunk reader takes a bad size for the end", Abort);
        QCOMPARE(rig.w.list.rowIcon(r), l.icon);
        givenUpRows += l.icon == RowIcon::Failed && !l.excluded;
        excludedRows += l.excluded;
        // Why it failed stays in the row's tooltip after the batch's last text;
        // one left out by its answer was had, and is not told as a failure.
        const QStringList tip = views::rowTip(rig.w.views, rig.w.list.idAt(r)).text.split(u'\n');
        const QString given = l.excluded ? QStringLiteral(u"格納しませんでした： ")
                                         : QStringLiteral(u"取得できませんでした： ");
        if (l.icon == RowIcon::Failed)
            QVERIFY2(tip.last().startsWith(given + place(l.why)), qPrintable(tip.join(u'|')));
        QString at = l.storedAt.isEmpty() ? QString::fromUtf8(l.path.mid(1)) : l.storedAt;
        if (l.elsewhere)
            at = QStringLiteral("127.0.0.1:%1/").arg(other.port()) + at;
        if (!l.stored.isNull())
            expected["store/" + at] = l.stored;
        // The tooltip names the file where it is, a redirect's and a numbered one alike.
        if (l.icon == RowIcon::Stored)
            QVERIFY2(
                tip.contains(QStringLiteral(u"格納先： ") + QDir::toNativeSeparators(folder + u'/' + at)),
                qPrintable(tip.join(u'|')));
    }
    QCOMPARE(collector::tally(rig.w.collector).failed, givenUpRows);
    QCOMPARE(collector::tally(rig.w.collector).excluded, excludedRows);
    QVERIFY(!collector::anyTransferBusy(rig.w.collector));

    const QMap<QString, QByteArray> found = test::filesBelow(tmp.path());
    QCOMPARE(found.keys(), expected.keys()); // no temporary left, nothing outside the folder
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(test::sha(found.value(it.key())), test::sha(it.value()));

    const auto servedElsewhere = [&c](const QByteArray& path) {
        return std::any_of(
            c.elsewhere.begin(), c.elsewhere.end(), [&path](const Served& sv) { return sv.path == path; });
    };
    for (auto it = c.hits.cbegin(); it != c.hits.cend(); ++it)
        QCOMPARE((servedElsewhere(it.key()) ? other : server).hits(it.key()), it.value());
    if (c.connections >= 0)
        QCOMPARE(server.connections(), c.connections);
    if (c.connections >= 0 && !c.elsewhere.isEmpty())
        QCOMPARE(other.connections(), c.connections);
    if (!c.message.isEmpty()) {
        const QStringList shown = rig.w.status.messages();
        QVERIFY2(std::any_of(shown.begin(), shown.end(),
                     [&](const QString& m) { return m.startsWith(place(c.message)); }),
            qPrintable(shown.join(u'|')));
    }
    // The port stays in the Host line; the page goes as the Referer.
    for (const TestServer* on : { &server, &other }) {
        for (const QByteArray& req : on->requests()) {
            QVERIFY2(req.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(on->port()) + "\r\n"),
                req.constData());
            QVERIFY2(req.contains("\r\nReferer: " + origin + "/index.html\r\n"), req.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_store_faults.moc"
