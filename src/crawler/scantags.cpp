/*
 * Walks an HTML text from left to right and hands out one start tag per call, as views into the
 * caller's string, which must outlive the walker. next() searches for "<" from pos_, lets readTag
 * parse the name and attributes, then has skipRawText step over content that holds no markup. All
 * three share pos_, and each new tag overwrites the name and attributes of the one before.
 * Attribute values stay undecoded until a caller passes one to attrValue.
 */
#include "crawler/scantags.h"

#include <array>

namespace qb::crawler {

namespace {

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Elements whose text is not markup.
constexpr std::array<QStringView, 8> kRawText
    = { u"script", u"style", u"textarea", u"title", u"xmp", u"iframe", u"noembed", u"noframes" };

int digitValue(char16_t c, bool hex)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (hex && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A numeric reference "&#...": its character and length, or a length of 0.
qsizetype numericRef(QStringView s, qsizetype i, char32_t& out)
{
    // With "&#38;" at i, j starts on the 3, the value read is 38 and the length returned is 5;
    // "&#x26;" gives the same character with a length of 6.
    qsizetype j = i + 2;
    const bool hex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
    if (hex)
        ++j;
    const qsizetype digits = j;
    char32_t code = 0;
    for (; j < s.size(); ++j) {
        const int d = digitValue(s[j].unicode(), hex);
        if (d < 0)
            break;
        // Past 0x10FFFF the value stops growing, so a long run of digits cannot wrap round to a
        // valid character, yet its digits are still consumed.
        if (code <= 0x10FFFF)
            code = code * (hex ? 16 : 10) + char32_t(d);
    }
    // Without a digit out stays untouched, and the caller keeps the "&" as plain text.
    if (j == digits)
        return 0;
    if (j < s.size() && s[j] == u';')
        ++j;
    out = (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) ? char32_t(0xFFFD) : code;
    return j - i;
}

struct Named {
    QStringView ref;
    char16_t c;
};
constexpr std::array<Named, 6> kNamed = { { { u"&amp;", u'&' }, { u"&quot;", u'"' }, { u"&apos;", u'\'' },
    { u"&lt;", u'<' }, { u"&gt;", u'>' }, { u"&nbsp;", 0xA0 } } };

} // namespace

bool nameIs(QStringView name, QStringView lower)
{
    return name.compare(lower, Qt::CaseInsensitive) == 0;
}

QString attrValue(QStringView raw)
{
    if (!raw.contains(u'&'))
        return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size();) {
        if (raw[i] != u'&') {
            out.append(raw[i++]);
            continue;
        }
        char32_t code = 0;
        if (const qsizetype n = raw.sliced(i).startsWith(u"&#") ? numericRef(raw, i, code) : 0) {
            out.append(QStringView(QChar::fromUcs4(code)));
            i += n;
            continue;
        }
        // Each entry ends in ";", so at most one can match and the table's order does not matter.
        // Decoding happens once: "&amp;lt;" gives "&lt;", because i moves past the whole
        // reference.
        const Named* hit = nullptr;
        for (const Named& e : kNamed)
            if (raw.sliced(i).startsWith(e.ref))
                hit = &e;
        out.append(hit ? QChar(hit->c) : raw[i]);
        i += hit ? hit->ref.size() : 1;
    }
    return out;
}

TagWalker::Item TagWalker::next()
{
    // skipRawText has already moved pos_ past this text, so the call only reports it.
    if (styleNext_) {
        styleNext_ = false;
        return Item::StyleText;
    }
    while (pos_ < s_.size()) {
        const qsizetype lt = s_.indexOf(u'<', pos_);
        if (lt < 0)
            break;
        const char16_t c = at(lt + 1);
        if (c == u'!' && s_.sliced(lt).startsWith(u"<!--")) {
            // The search starts on the opening dashes, so that "<!-->" counts as a complete
            // comment.
            const qsizetype end = s_.indexOf(u"-->", lt + 2);
            pos_ = end < 0 ? s_.size() : end + 3;
        } else if (c == u'!' || c == u'?' || c == u'/') {
            const qsizetype end = s_.indexOf(u'>', lt + 2);
            pos_ = end < 0 ? s_.size() : end + 1;
        } else if (isAsciiLetter(c)) {
            if (!readTag(lt + 1))
                break;
            skipRawText();
            return Item::Tag;
        } else {
            // A "<" before anything else is text; going on one character later still finds the tag
            // in "<<b>".
            pos_ = lt + 1;
        }
    }
    pos_ = s_.size();
    return Item::End;
}

// i is on the name's first letter; on success pos_ is past the tag's ">".
bool TagWalker::readTag(qsizetype i)
{
    const qsizetype n = s_.size();
    const qsizetype nameStart = i;
    while (i < n && !isSpace(at(i)) && at(i) != u'/' && at(i) != u'>')
        ++i;
    name_ = s_.sliced(nameStart, i - nameStart);
    attrs_.clear();
    for (;;) {
        while (i < n && (isSpace(at(i)) || at(i) == u'/'))
            ++i;
        if (i >= n)
            return false;
        if (at(i) == u'>') {
            pos_ = i + 1;
            return true;
        }
        const qsizetype a = i++; // a name may begin with "="
        while (i < n && !isSpace(at(i)) && at(i) != u'/' && at(i) != u'>' && at(i) != u'=')
            ++i;
        TagAttr attr { s_.sliced(a, i - a), {} };
        while (i < n && isSpace(at(i)))
            ++i;
        // at() gives 0 past the end, so this test and the quote test below need no bounds check.
        if (at(i) == u'=') {
            ++i;
            while (i < n && isSpace(at(i)))
                ++i;
            const char16_t q = at(i);
            if (q == u'"' || q == u'\'') {
                const qsizetype close = s_.indexOf(QChar(q), i + 1);
                if (close < 0)
                    return false;
                attr.value = s_.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype v = i;
                // A "/" does not end an unquoted value: href=a/b keeps "a/b".
                while (i < n && !isSpace(at(i)) && at(i) != u'>')
                    ++i;
                attr.value = s_.sliced(v, i - v);
            }
        }
        attrs_.push_back(attr);
    }
}

// After a tag whose text is not markup, moves past that text to its end tag.
void TagWalker::skipRawText()
{
    const QStringView* raw = nullptr;
    for (const QStringView& r : kRawText)
        if (nameIs(name_, r))
            raw = &r;
    // Cleared for every tag, so that rawText() never shows the text of an earlier element.
    raw_ = {};
    if (!raw)
        return;
    const qsizetype from = pos_;
    qsizetype end = -1;
    for (qsizetype look = from; (end = s_.indexOf(u"</", look)) >= 0; look = end + 2) {
        // The character after the name must end it: "</scripts>" does not close a script, while
        // "</script" at the very end of the text does.
        const char16_t after = at(end + 2 + raw->size());
        if (s_.sliced(end + 2).startsWith(*raw, Qt::CaseInsensitive)
            && (after == 0 || isSpace(after) || after == u'/' || after == u'>'))
            break;
    }
    const qsizetype stop = end < 0 ? s_.size() : end;
    raw_ = s_.sliced(from, stop - from);
    if (nameIs(name_, u"style")) {
        style_ = s_.sliced(from, stop - from);
        styleNext_ = true;
    }
    // This stops on the "</", and the next search then skips the end tag like any other. Without
    // an end tag the rest of the text belongs to the element.
    pos_ = stop;
}

} // namespace qb::crawler
