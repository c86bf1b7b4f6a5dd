#include "tools/renban.h"

#include "base/int16.h"
#include "base/switches.h"
#include "base/urlkind.h"
#include "base/vocab.h"

#include <algorithm>
#include <optional>

namespace qb::tools {

namespace {

// Only ASCII 0 to 9 count. QChar::isDigit would also accept full-width digits, and readNumber's
// subtraction of '0' would then give wrong values.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

enum class Number { Fine, Empty, NotDigits, TooLarge };

// A decimal number of any width; values above the 16-bit range are too large.
Number readNumber(const QString& text, int& value)
{
    if (text.isEmpty())
        return Number::Empty;
    if (!std::all_of(text.begin(), text.end(), isDigit))
        return Number::NotDigits;
    long long v = 0;
    for (const QChar c : text) {
        v = v * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps v at 327679 or less, so a text of any length cannot
        // overflow it. Leading zeros do no harm: 007 reads as 7.
        if (v > int16::kMax)
            return Number::TooLarge;
    }
    value = static_cast<int>(v);
    return Number::Fine;
}

// The complaint about a number, or nothing when it is fine.
std::optional<QString> numberError(
    Number n, const QString& empty, const QString& notDigits, const QString& tooLarge)
{
    switch (n) {
    case Number::Fine:
        break;
    case Number::Empty:
        return empty;
    case Number::NotDigits:
        return notDigits;
    case Number::TooLarge:
        return tooLarge;
    }
    return std::nullopt;
}

// The most URL text one fill may make, as the program holds it (two bytes a
// character): enough for any sane range, far below what would exhaust memory.
constexpr qint64 kMaxUrlTextBytes = qint64(64) << 20;

// What the URLs of lo..hi will take, reckoned before any is made.
qint64 urlTextBytes(qsizetype fixedChars, qsizetype width, int lo, int hi)
{
    // With 30 fixed characters, width 2 and 8..11, each URL takes 32 characters: 4 * 32 * 2 = 256
    // bytes. A number longer than the width counts at its real length.
    qint64 chars = 0;
    for (int n = lo; n <= hi; ++n)
        chars += fixedChars + std::max<qsizetype>(width, QString::number(n).size());
    return chars * qint64(sizeof(QChar));
}

NumberedUrls refused(const QString& text)
{
    NumberedUrls r;
    r.error = text;
    return r;
}

} // namespace

NumberedUrls numberedUrls(const QString& sample, const QString& minText, const QString& maxText)
{
    if (sample.isEmpty())
        return refused(QStringLiteral(u"URLを入力してください。"));
    if (!isWebUrl(sample, Qt::CaseSensitive))
        return refused(QStringLiteral(u"http://を含むURLを入力してください。"));

    const QString folder = siteFolderOf(sample);
    const QString name = sample.mid(folder.size());
    // The number is sought only before the first period, and only the first run of digits counts.
    // For pic08a.jpg, start is 3 and end is 5, so head is "pic", width 2 and rest "a.jpg"; 8 to 11
    // then gives pic08a.jpg to pic11a.jpg.
    const qsizetype period = name.indexOf(u'.');
    if (period < 0)
        return refused(QStringLiteral(u"ファイル名にピリオドがありません。"));
    const auto digit = std::find_if(name.begin(), name.begin() + period, isDigit);
    if (digit == name.begin() + period)
        return refused(QStringLiteral(u"ファイル名に数字がありません。"));
    const qsizetype start = digit - name.begin();
    qsizetype end = start;
    while (end < period && isDigit(name[end]))
        ++end;
    const qsizetype width = end - start;
    const QString head = name.left(start);
    const QString rest = name.mid(end);

    int lo = 0;
    int hi = 0;
    if (const auto e = numberError(readNumber(minText, lo), QStringLiteral(u"最小値を指定してください。"),
            QStringLiteral(u"最小値は半角数字のみ有効です。"),
            QStringLiteral(u"最小値は32767以下で指定してください。")))
        return refused(*e);
    if (const auto e = numberError(readNumber(maxText, hi), QStringLiteral(u"最大値を指定してください。"),
            QStringLiteral(u"最大値は半角数字のみ有効です。"),
            QStringLiteral(u"最大値は32767以下で指定してください。")))
        return refused(*e);
    if (hi < lo)
        return refused(QStringLiteral(u"最大値は最小値より大きい値を指定してください。"));
    // Both ends lie within 0..32767, so the sum cannot overflow. 0..32767 itself is 32768 rows,
    // one too many; 0..32766 passes.
    if (hi - lo + 1 > int16::kMax)
        return refused(QStringLiteral(u"一度に作れるURLは32767個までです。範囲を狭めてください。"));
    if (urlTextBytes(folder.size() + head.size() + rest.size(), width, lo, hi) > kMaxUrlTextBytes)
        return refused(QStringLiteral(
            u"一度に作れるURLは合わせて64MBまでです。範囲を狭めるか、短いURLを入力してください。"));

    NumberedUrls r;
    r.folder = folder;
    r.type = name.mid(period + 1);
    r.rows.reserve(static_cast<std::size_t>(hi - lo + 1));
    for (int n = lo; n <= hi; ++n) {
        QString number = QString::number(n);
        // Zeros are added but no digit is cut: with width 2, 9 becomes 09 and 100 stays 100.
        if (number.size() < width)
            number.prepend(QString(width - number.size(), u'0'));
        r.rows.push_back({ number, folder + head + number + rest });
    }
    return r;
}

QString typeBoxEntry(const QString& type)
{
    const QStringView named = namedTypeOf(QString(QLatin1Char('.') + type));
    return (named.isEmpty() ? kOtherType : named).toString();
}

bool renbanOk(Ctx& ctx, const QString& sample, const QString& minText, const QString& maxText)
{
    Shared& s = ctx.s;
    WindowPorts& p = ctx.p;
    NumberedUrls r = numberedUrls(sample, minText, maxText);
    if (!r.ok()) {
        p.prompt.beep();
        p.prompt.message(MsgIcon::Information, MsgButtons::Ok, kRenbanTitle, r.error);
        return false;
    }

    // Check boxes off and their ticks gone first, so that the next store takes
    // exactly these rows.
    setSwitches(s, p.status, Switches {});
    s.clear(flag::autoMode);
    p.tree.setCheckBoxes(false);
    p.list.setCheckBoxes(false);
    for (LinkRecord& link : s.table.links)
        link.ticked = 0;

    clearRows(s.rows, p.list);
    for (const NumberedRow& row : r.rows)
        addRow(s.rows, p.list, row.text, row.url);
    // Accepted input yields at least one row, since hi is not below lo, so there is something to
    // store.
    p.commands.setEnabled(Command::FileBegin, true);

    s.str.siteBase = r.folder;
    s.fileType = typeBoxEntry(r.type);

    p.tree.clear();
    // nodeLink runs alongside the tree's nodes, so both are emptied together; entries left behind
    // would refer to nodes that are gone.
    s.table.nodeLink.clear();
    p.status.setPanelVisible(panel::TreeChecks, false);
    p.status.setPanelVisible(panel::ListChecks, false);
    return true;
}

} // namespace qb::tools
