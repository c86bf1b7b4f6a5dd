#include "crawler/scansrcset.h"

#include <algorithm>

namespace qb::crawler {

namespace {

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r';
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool allDigits(QStringView v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), isDigit);
}

bool nonZero(QStringView digits)
{
    return std::any_of(digits.begin(), digits.end(), [](QChar c) { return isDigit(c) && c != u'0'; });
}

// "-"? (digits ("." digits)? | "." digits) (("e" | "E") ("+" | "-")? digits)?
bool isFloat(QStringView v)
{
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < v.size() && isDigit(v[i]))
            ++i;
        return i > from;
    };
    if (i < v.size() && v[i] == u'-')
        ++i;
    const bool whole = digits();
    if (i < v.size() && v[i] == u'.') {
        ++i;
        if (!digits())
            return false;
    } else if (!whole) {
        return false;
    }
    if (i < v.size() && (v[i] == u'e' || v[i] == u'E')) {
        ++i;
        if (i < v.size() && (v[i] == u'+' || v[i] == u'-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == v.size();
}

// The mantissa of a float, the part that says whether it is zero.
QStringView mantissa(QStringView v)
{
    const qsizetype e = std::max(v.indexOf(u'e'), v.indexOf(u'E'));
    return e < 0 ? v : v.first(e);
}

// The descriptors of one candidate, as a browser judges them: at most one
// width or one density, a height only beside a width, nothing else.
bool validDescriptors(const QList<QStringView>& descriptors)
{
    bool width = false;
    bool density = false;
    bool height = false;
    for (const QStringView d : descriptors) {
        const QStringView n = d.chopped(1);
        const QChar kind = d.back();
        if (kind == u'w' && allDigits(n)) {
            if (width || density || !nonZero(n))
                return false;
            width = true;
        } else if (kind == u'x' && isFloat(n)) {
            if (width || density || height || (n.front() == u'-' && nonZero(mantissa(n))))
                return false;
            density = true;
        } else if (kind == u'h' && allDigits(n)) {
            if (height || density || !nonZero(n))
                return false;
            height = true;
        } else {
            return false;
        }
    }
    return !height || width;
}

// Reads the descriptors after a URL up to the comma that ends the candidate
// (one inside parentheses does not). i moves past that comma.
QList<QStringView> readDescriptors(QStringView v, qsizetype& i)
{
    enum class State { InDescriptor, InParens, After };
    QList<QStringView> out;
    State state = State::InDescriptor;
    while (i < v.size() && isSpace(v[i]))
        ++i;
    qsizetype start = i;
    auto push = [&](qsizetype end) {
        if (end > start)
            out << v.sliced(start, end - start);
    };
    for (; i < v.size(); ++i) {
        const QChar c = v[i];
        switch (state) {
        case State::InDescriptor:
            if (isSpace(c)) {
                push(i);
                state = State::After;
            } else if (c == u',') {
                push(i);
                ++i;
                return out;
            } else if (c == u'(') {
                state = State::InParens;
            }
            break;
        case State::InParens:
            if (c == u')')
                state = State::InDescriptor;
            break;
        case State::After:
            if (!isSpace(c)) {
                state = State::InDescriptor;
                start = i;
                --i; // read it again as the start of a descriptor
            }
            break;
        }
    }
    if (state != State::After)
        push(i);
    return out;
}

} // namespace

QList<QStringView> srcsetUrls(QStringView v)
{
    QList<QStringView> urls;
    qsizetype i = 0;
    for (;;) {
        while (i < v.size() && (isSpace(v[i]) || v[i] == u','))
            ++i;
        if (i >= v.size())
            return urls;
        const qsizetype start = i;
        while (i < v.size() && !isSpace(v[i]))
            ++i;
        QStringView url = v.sliced(start, i - start);
        if (url.back() == u',') {
            while (url.back() == u',')
                url.chop(1); // the URL begins with another character: never empty
            urls << url;
            continue;
        }
        if (validDescriptors(readDescriptors(v, i)))
            urls << url;
    }
}

} // namespace qb::crawler
