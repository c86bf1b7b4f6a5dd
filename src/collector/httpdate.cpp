#include "collector/httpdate.h"

#include "base/spacetab.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <limits>

namespace qb::collector {

namespace {

constexpr qint64 kDay = 86400;

constexpr std::array<QByteArrayView, 7> kDays = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
constexpr std::array<QByteArrayView, 7> kLongDays
    = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
constexpr std::array<QByteArrayView, 12> kMonths
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March, so a leap day falls at a year's end and shifts no month after
    // it. January and February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days make 400 years, and 719468 is the count from 0000-03-01 to 1970-01-01. For
    // 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080; 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

qint64 yearOf(qint64 sec)
{
    // Division rounds toward zero, so negative seconds are shifted first: -1 gives day -1, not day
    // 0.
    const qint64 z = (sec >= 0 ? sec : sec - kDay + 1) / kDay + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    // Months 10 and 11 counted from March are January and February, which fall in the next
    // calendar year.
    return yoe + era * 400 + (mp >= 10 ? 1 : 0);
}

int daysInMonth(qint64 y, int m)
{
    static constexpr std::array<int, 12> kLength = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kLength[static_cast<std::size_t>(m - 1)];
}

// Where w is among names, in any case; -1 if it is not.
template <std::size_t N> int indexIn(const std::array<QByteArrayView, N>& names, QByteArrayView w)
{
    for (std::size_t k = 0; k < N; ++k)
        if (w.size() == names[k].size() && w.compare(names[k], Qt::CaseInsensitive) == 0)
            return static_cast<int>(k);
    return -1;
}

// Reads a date left to right; every step says whether it found what it wanted.
class Cursor {
public:
    explicit Cursor(QByteArrayView t)
        : t_(t)
    {
    }
    bool atEnd() const { return i_ == t_.size(); }
    bool lit(char c)
    {
        // A miss leaves the position alone, so a caller may try another character at the same
        // place.
        if (i_ >= t_.size() || t_[i_] != c)
            return false;
        ++i_;
        return true;
    }
    QByteArrayView word()
    {
        const qsizetype from = i_;
        while (i_ < t_.size() && ((t_[i_] >= 'a' && t_[i_] <= 'z') || (t_[i_] >= 'A' && t_[i_] <= 'Z')))
            ++i_;
        return t_.sliced(from, i_ - from);
    }
    // minDigits to maxDigits decimal digits; -1 without them.
    int number(int minDigits, int maxDigits)
    {
        int n = 0;
        int v = 0;
        while (n < maxDigits && i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
            v = v * 10 + (t_[i_++] - '0');
            ++n;
        }
        // Digits beyond maxDigits stay unread and make the caller's next literal fail: "123 " read
        // as a day stops before the 3.
        return n >= minDigits ? v : -1;
    }

private:
    QByteArrayView t_;
    qsizetype i_ = 0;
};

struct Fields {
    qint64 year = -1;
    int month = -1; // 0-based
    int day = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;
};

bool readTime(Cursor& c, Fields& f)
{
    f.hour = c.number(2, 2);
    if (!c.lit(':'))
        return false;
    f.minute = c.number(2, 2);
    if (!c.lit(':'))
        return false;
    f.second = c.number(2, 2);
    return f.hour >= 0 && f.minute >= 0 && f.second >= 0;
}

bool readGmt(Cursor& c)
{
    return c.lit(' ') && c.word().compare("GMT", Qt::CaseInsensitive) == 0 && c.atEnd();
}

// "06 Nov 1994 08:49:37 GMT" after "Sun, ".
bool readFixdate(Cursor& c, Fields& f)
{
    f.day = c.number(1, 2);
    if (!c.lit(' '))
        return false;
    // An unknown month gives -1 and reading goes on; secondsOf turns it down.
    f.month = indexIn(kMonths, c.word());
    if (!c.lit(' '))
        return false;
    f.year = c.number(4, 4);
    return c.lit(' ') && readTime(c, f) && readGmt(c);
}

// "06-Nov-94 08:49:37 GMT" after "Sunday, ".
bool readRfc850(Cursor& c, Fields& f, qint64 nowSec)
{
    f.day = c.number(1, 2);
    if (!c.lit('-'))
        return false;
    f.month = indexIn(kMonths, c.word());
    if (!c.lit('-'))
        return false;
    const int yy = c.number(2, 2);
    if (yy < 0)
        return false;
    const qint64 from = yearOf(nowSec) - 49; // the century from 49 years back to 50 ahead
    // The result lies in from to from + 99. With now in 2024, from is 1975: 94 gives 1975 + 19 =
    // 1994, and 10 gives 1975 + 35 = 2010. The added 100 keeps the remainder from going negative.
    f.year = from + ((yy - from % 100) % 100 + 100) % 100;
    return c.lit(' ') && readTime(c, f) && readGmt(c);
}

// "Nov  6 08:49:37 1994" after "Sun ".
bool readAsctime(Cursor& c, Fields& f)
{
    f.month = indexIn(kMonths, c.word());
    if (!c.lit(' '))
        return false;
    // A one-digit day is padded with a second space; a two-digit day has none, so a miss is fine.
    c.lit(' ');
    f.day = c.number(1, 2);
    if (!c.lit(' ') || !readTime(c, f) || !c.lit(' '))
        return false;
    f.year = c.number(4, 4);
    return c.atEnd();
}

std::optional<qint64> secondsOf(const Fields& f)
{
    // The month is tested before daysInMonth uses it as an index. Second 60 is let through for a
    // leap second and counts as the first second of the next minute.
    if (f.year < 0 || f.month < 0 || f.day < 1 || f.day > daysInMonth(f.year, f.month + 1) || f.hour > 23
        || f.minute > 59 || f.second > 60)
        return std::nullopt;
    return daysFromCivil(f.year, f.month + 1, f.day) * kDay + f.hour * 3600 + f.minute * 60 + f.second;
}

} // namespace

std::optional<qint64> parseHttpDate(QByteArrayView text, qint64 nowSec)
{
    Cursor c(trimSpaceOrTab(text));
    Fields f;
    const QByteArrayView name = c.word();
    bool ok = false;
    if (indexIn(kDays, name) >= 0) {
        // Short day names start two forms, and only the comma tells them apart.
        if (c.lit(','))
            ok = c.lit(' ') && readFixdate(c, f);
        else
            ok = c.lit(' ') && readAsctime(c, f);
    } else if (indexIn(kLongDays, name) >= 0) {
        ok = c.lit(',') && c.lit(' ') && readRfc850(c, f, nowSec);
    }
    return ok ? secondsOf(f) : std::nullopt;
}

int retryAfterSeconds(QByteArrayView value, QByteArrayView dateHeader, qint64 nowSec)
{
    value = trimSpaceOrTab(value);
    if (!value.isEmpty()
        && std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        // Leading zeros say nothing of the size: "0000000001" is one second.
        while (value.size() > 1 && value.front() == '0')
            value = value.sliced(1);
        return value.size() > 9 ? std::numeric_limits<int>::max() : value.toByteArray().toInt();
    }
    const std::optional<qint64> at = parseHttpDate(value, nowSec);
    if (!at)
        return -1;
    const qint64 now = parseHttpDate(dateHeader, nowSec).value_or(nowSec);
    return static_cast<int>(std::clamp<qint64>(*at - now, 0, std::numeric_limits<int>::max()));
}

} // namespace qb::collector
