/*
 * Makes the Japanese text for a failure from its kind and the values that travel with it. Each
 * kind has its own case, and those for a place on disk that could not be written share one helper,
 * so they begin with the same words and end with the path.
 */
#include "base/failreason.h"

#include "base/courtesy.h"
#include "base/vocab.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

namespace qb {

namespace {

const QString kUnwritable = QStringLiteral(u"格納フォルダに書き込めません");

// The folder could not take the file, and why.
QString localText(const QString& cause, const QString& where)
{
    // Without a cause the brackets are left out too, so the general local fault shows just the
    // head and the path.
    const QString head = cause.isEmpty() ? kUnwritable : kUnwritable + u'（' + cause + u'）';
    return head + QStringLiteral(": ") + QDir::toNativeSeparators(where);
}

} // namespace

QString bytesText(qint64 n)
{
    return QLocale(QLocale::Japanese).toString(n) + QStringLiteral(u" バイト");
}

QString textOf(const FailReason& r)
{
    switch (r.kind) {
    case FailKind::None:
        return {};
    case FailKind::SiteNotFound:
        return msg::SiteNotFound;
    case FailKind::NotFound:
        // The server's status leads when there is one, with the plain text in brackets after it;
        // otherwise the plain text stands alone.
        return r.detail.isEmpty() ? msg::FileNotFound : r.detail + u'（' + msg::FileNotFound + u'）';
    case FailKind::Status:
        return r.detail;
    case FailKind::Cut: {
        const QLocale ja(QLocale::Japanese);
        // 1500 bytes of 4000 read "1,500 / 4,000 バイト". An unset count of -1 shows as 0, and an
        // announced length of 0 is still shown, since only a negative one means none.
        QString text = QStringLiteral(u"転送が途中で切れました（") + ja.toString(std::max<qint64>(r.had, 0));
        if (r.announced >= 0)
            text += QStringLiteral(" / ") + ja.toString(r.announced);
        return text + QStringLiteral(u" バイト）");
    }
    case FailKind::Undecodable:
        return QStringLiteral(u"圧縮を解けませんでした");
    case FailKind::Garbled:
        return QStringLiteral(u"サーバーの応答を読めませんでした");
    case FailKind::Mismatch:
        return QStringLiteral(u"サーバーの応答が要求に合いませんでした");
    case FailKind::Unreachable:
        return QStringLiteral(u"サーバーに接続できませんでした");
    case FailKind::Silent:
        return QStringLiteral(u"サーバーの応答が途絶えました");
    case FailKind::NoRequest:
        return QStringLiteral(u"このURLには要求を送れません");
    case FailKind::PageInstead:
        return QStringLiteral(u"ファイルではなくWebページが送られてきました: ") + r.detail;
    case FailKind::NoFileName:
        return QStringLiteral(u"ファイル名のないURLは格納できません: ") + r.detail;
    case FailKind::ReservedName:
        return QStringLiteral(u"作業用のファイルと同じ名前のURLは格納できません: ") + r.detail;
    case FailKind::DiskFull:
        return localText(QStringLiteral(u"空き容量が足りません"), r.detail);
    case FailKind::NameTooLong:
        return localText(QStringLiteral(u"名前がファイルシステムには長すぎます"), r.detail);
    case FailKind::NoPermission:
        return localText(QStringLiteral(u"書き込む権限がありません"), r.detail);
    case FailKind::NotAFolder:
        return localText(QStringLiteral(u"フォルダの場所に同じ名前のファイルがあります"), r.detail);
    case FailKind::FolderInTheWay:
        return localText(QStringLiteral(u"ファイルの場所に同じ名前のフォルダがあります"), r.detail);
    case FailKind::Unwritable:
        return localText({}, r.detail);
    case FailKind::TooSmall:
        return QStringLiteral(u"小さいため除外");
    case FailKind::NotOfType:
        return QStringLiteral(u"種類が違うため除外");
    case FailKind::RobotsExcluded:
        return kRobotsExcluded;
    case FailKind::RobotsUnreadable:
        return kRobotsUnreadable;
    }
    // The switch has no default, so a compiler that checks enum switches can point out a new kind
    // without a case. A value outside the enum ends here with an empty text.
    return {};
}

} // namespace qb
