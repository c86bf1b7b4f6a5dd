/*
 * Puts the proxy and the cookie file's contents on the network stack, and writes the jar back out.
 * The jar remembers the name and modification time of the file it was last asked to load:
 * loadCookies sets them and cookiesChanged compares with them, so a caller can skip a needless
 * reload. Failures come back as text for the user.
 */
#include "app/netsetup.h"

#include "base/cookiestxt.h"
#include "platform/cookiejar.h"
#include "platform/netstack.h"
#include "platform/proxychoice.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

namespace qb::net {

namespace {

const QString kUnreadable = QStringLiteral(u"Cookie ファイルを読めません: ");
const QString kTooLarge = QStringLiteral(u"Cookie ファイルが大きすぎます: ");
const QString kNotWritten = QStringLiteral(u"Cookie ファイルに書き込めません: ");

} // namespace

std::optional<Credentials> takeUserInfo(QString& url)
{
    const QUrl u(url);
    if (u.userInfo().isEmpty())
        return std::nullopt;
    const qsizetype start = url.indexOf(QStringLiteral("://"));
    if (start < 0)
        return std::nullopt;
    // The search ends where the authority does, so an @ in the path, query or fragment is not
    // mistaken for the separator.
    qsizetype end = start + 3;
    while (end < url.size() && url[end] != u'/' && url[end] != u'?' && url[end] != u'#')
        ++end;
    // The last @ is the one before the host; an earlier one belongs to the user info and is cut
    // with it.
    const qsizetype at = url.lastIndexOf(u'@', end - 1);
    if (at < start + 3)
        return std::nullopt;
    url.remove(start + 3, at + 1 - (start + 3));
    return Credentials { u.userName(QUrl::FullyDecoded), u.password(QUrl::FullyDecoded) };
}

void useProxy(NetStack& net, const QString& text)
{
    net.setProxy(text.trimmed().isEmpty() ? std::nullopt : proxy::parse(text));
}

bool cookiesChanged(NetStack& net, const QString& file)
{
    return file != net.cookies().source
        || (!file.isEmpty() && QFileInfo(file).lastModified() != net.cookies().sourceTime);
}

CookieLoad loadCookies(NetStack& net, const QString& file)
{
    CookieLoad out;
    // Noted before the read is tried, so a file that fails does not count as changed again until
    // its name or time differs.
    net.cookies().source = file;
    net.cookies().sourceTime = file.isEmpty() ? QDateTime() : QFileInfo(file).lastModified();
    if (file.isEmpty()) {
        net.cookies().replaceAll({});
        return out;
    }
    const QString shown = QDir::toNativeSeparators(file);
    QFile f(file);
    // The failure returns from here on leave the jar's cookies as they were; they are replaced
    // only after a complete read.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        out.readable = false;
        out.complaint = kUnreadable + shown;
        return out;
    }
    if (f.size() > cookiestxt::kMaxFileBytes) {
        out.readable = false;
        out.complaint = kTooLarge + shown;
        return out;
    }
    // Asks for one byte over the limit, so a file that grew after the size test is seen as too
    // large instead of being cut short.
    const QByteArray bytes = f.read(cookiestxt::kMaxFileBytes + 1);
    if (f.error() != QFileDevice::NoError || bytes.size() > cookiestxt::kMaxFileBytes) {
        out.readable = false;
        out.complaint = (bytes.size() > cookiestxt::kMaxFileBytes ? kTooLarge : kUnreadable) + shown;
        return out;
    }
    const cookiestxt::Contents c = cookiestxt::read(bytes);
    net.cookies().replaceAll(c.cookies);
    out.cookies = static_cast<int>(c.cookies.size());
    if (!c.bad.isEmpty())
        out.complaint = cookiestxt::complaint(file, c.bad);
    return out;
}

std::optional<QString> saveCookies(NetStack& net, const QString& file)
{
    QString why;
    if (writeWholeFile(file, cookiestxt::write(net.cookies().cookies()), &why))
        return std::nullopt;
    return kNotWritten + QDir::toNativeSeparators(file) + (why.isEmpty() ? QString() : u'（' + why + u'）');
}

std::optional<QString> checkCookieTarget(const QString& path)
{
    const QFileInfo target(path);
    QTemporaryFile probe(QDir(target.absolutePath()).filePath(QStringLiteral(".quillbarrow-XXXXXX")));
    // The scratch file comes into being only at open, which is tried last, so none is made when
    // path is a folder.
    if (target.isDir() || !QFileInfo(target.absolutePath()).isDir() || !probe.open())
        return kNotWritten + QDir::toNativeSeparators(target.absoluteFilePath());
    return std::nullopt;
}

} // namespace qb::net
