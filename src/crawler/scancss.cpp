#include "crawler/scancss.h"

#include "base/hexdigit.h"

namespace qb::crawler {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNewline(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\f';
}

// A character that may continue a CSS name: "myurl(" is not "url(".
bool isNameChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'_' || c == u'\\' || c >= 0x80;
}

bool isBadInUrl(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u'(' || c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1F)
        || c == 0x7F;
}

class Reader {
public:
    Reader(QStringView css, qsizetype maxLength)
        : s_(css)
        , max_(maxLength)
    {
    }

    QList<QString> run();

private:
    char16_t at(qsizetype i) const { return i < s_.size() ? s_[i].unicode() : char16_t(0); }
    bool more() const { return i_ < s_.size(); }
    void skipSpace()
    {
        while (more() && isSpace(at(i_)))
            ++i_;
    }
    bool urlStartsHere() const;
    void escape();
    bool string(char16_t quote);
    bool unquoted();
    void skipBadUrl();
    void take(char32_t c);
    void url();

    QStringView s_;
    qsizetype max_;
    qsizetype i_ = 0;
    QString value_;
    bool overlong_ = false;
    QList<QString> out_;
};

void Reader::take(char32_t c)
{
    if (overlong_)
        return;
    if (c > 0xFFFF)
        value_.append(QStringView(QChar::fromUcs4(c)));
    else
        value_.append(QChar(char16_t(c)));
    overlong_ = value_.size() > max_;
    if (overlong_)
        value_.clear();
}

// i_ is on a backslash that starts an escape; takes its character.
void Reader::escape()
{
    ++i_;
    if (!more()) {
        take(0xFFFD);
        return;
    }
    if (hexValue(at(i_)) < 0) {
        take(at(i_)); // a surrogate pair's second half follows as a character of its own
        ++i_;
        return;
    }
    char32_t code = 0;
    for (int n = 0; n < 6 && more() && hexValue(at(i_)) >= 0; ++n, ++i_)
        code = code * 16 + char32_t(hexValue(at(i_)));
    if (at(i_) == u'\r' && at(i_ + 1) == u'\n')
        i_ += 2;
    else if (more() && isSpace(at(i_)))
        ++i_;
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    take(code);
}

// i_ is just past the opening quote; false for a string cut by a line end or
// by the end of the text.
bool Reader::string(char16_t quote)
{
    while (more()) {
        const char16_t c = at(i_);
        if (c == quote) {
            ++i_;
            return true;
        }
        if (isNewline(c))
            return false;
        if (c == u'\\') {
            if (at(i_ + 1) == u'\r' && at(i_ + 2) == u'\n')
                i_ += 3; // an escaped line end continues the string
            else if (isNewline(at(i_ + 1)))
                i_ += 2;
            else
                escape();
            continue;
        }
        take(c);
        ++i_;
    }
    return false;
}

// An unquoted value up to its ")"; false for a bad or unclosed one.
bool Reader::unquoted()
{
    while (more()) {
        const char16_t c = at(i_);
        if (c == u')') {
            ++i_;
            return true;
        }
        if (isSpace(c)) {
            skipSpace();
            if (at(i_) == u')') {
                ++i_;
                return true;
            }
            return false;
        }
        if (isBadInUrl(c))
            return false;
        if (c == u'\\') {
            if (isNewline(at(i_ + 1)))
                return false;
            escape();
            continue;
        }
        take(c);
        ++i_;
    }
    return false;
}

// The rest of a bad url: up to its ")" or the end, escapes included.
void Reader::skipBadUrl()
{
    while (more() && at(i_) != u')')
        i_ += at(i_) == u'\\' ? 2 : 1;
    if (more())
        ++i_;
}

bool Reader::urlStartsHere() const
{
    return (i_ == 0 || !isNameChar(at(i_ - 1))) && s_.sliced(i_).startsWith(u"url(", Qt::CaseInsensitive);
}

// i_ is on "url("; reads the value and moves past the ")".
void Reader::url()
{
    i_ += 4;
    value_.clear();
    overlong_ = false;
    skipSpace();
    bool ok = false;
    const char16_t q = at(i_);
    if (more() && (q == u'"' || q == u'\'')) {
        ++i_;
        ok = string(q);
        if (ok) {
            skipSpace();
            ok = at(i_) == u')';
        }
        if (ok)
            ++i_;
        else
            skipBadUrl();
    } else {
        ok = unquoted();
        if (!ok)
            skipBadUrl();
    }
    // url(#name) points into the document itself (a filter, a behavior).
    if (ok && !overlong_ && !value_.isEmpty() && !QStringView(value_).trimmed().startsWith(u'#'))
        out_ << value_;
}

QList<QString> Reader::run()
{
    while (more()) {
        const char16_t c = at(i_);
        if (c == u'/' && at(i_ + 1) == u'*') {
            const qsizetype end = s_.indexOf(u"*/", i_ + 2);
            if (end < 0)
                break;
            i_ = end + 2;
        } else if (c == u'"' || c == u'\'') {
            ++i_;
            overlong_ = true; // a string's text is not kept
            string(c);
        } else if (c == u'\\') {
            i_ += 2;
        } else if ((c == u'u' || c == u'U') && urlStartsHere()) {
            url();
        } else {
            ++i_;
        }
    }
    return out_;
}

} // namespace

QList<QString> cssUrls(QStringView css, qsizetype maxLength)
{
    return Reader(css, maxLength).run();
}

} // namespace qb::crawler
