// The parsers of what a page names besides href and src, and of robots.txt,
// on any input. The first byte picks the parser; the rest is its text, read
// as UTF-8 (the page's text after decoding is any Unicode).
//
//   0  srcset: each URL a piece of the value, in order, with no white space
//      and no comma at either end
//   1  CSS url(): a shorter bound gives the same values, less the longer ones
//   2  robots.txt: "/robots.txt" is always allowed, the rules stay bounded,
//      and a path decides the same however its unreserved characters are written
//   3  tags: the walk ends, names and values are pieces of the text, a value
//      never grows by losing its references, a URL-like value is one word;
//      the style sheets linked are web URLs, each once

#include "crawler/robots.h"
#include "crawler/scancss.h"
#include "crawler/scansheets.h"
#include "crawler/scansrcset.h"
#include "crawler/scantags.h"
#include "crawler/scanurllike.h"
#include "fuzzcheck.h"

#include <QSet>
#include <QString>

using namespace qb;
using namespace qb::crawler;

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool inside(QStringView part, QStringView whole)
{
    return part.isEmpty()
        || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void checkSrcset(QStringView v)
{
    const QList<QStringView> urls = srcsetUrls(v);
    const QChar* last = v.data();
    for (const QStringView u : urls) {
        QB_FUZZ_CHECK(!u.isEmpty() && inside(u, v));
        QB_FUZZ_CHECK(u.data() >= last);
        last = u.data() + u.size();
        QB_FUZZ_CHECK(u.front() != u',' && u.back() != u',');
        for (const QChar c : u)
            QB_FUZZ_CHECK(!isSpace(c));
    }
}

void checkCss(QStringView css)
{
    const QList<QString> all = cssUrls(css, css.size() + 1);
    QList<QString> shortOnes;
    for (const QString& u : all) {
        QB_FUZZ_CHECK(!u.isEmpty());
        if (u.size() <= 16)
            shortOnes << u;
    }
    QB_FUZZ_CHECK(cssUrls(css, 16) == shortOnes);
}

// path with its unreserved characters written as escapes, or the other way round.
QString respelled(QStringView path, bool escape)
{
    QString out;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        const bool unreserved = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.' || u == u'_' || u == u'~';
        if (escape && unreserved && u != u'/')
            out += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void checkRobots(const QByteArray& body)
{
    const RobotsRules rules = RobotsRules::parse(body);
    QB_FUZZ_CHECK(rules.ruleCount() <= kMaxRobotsRules);
    QB_FUZZ_CHECK(rules.allowed(u"/robots.txt"));
    // Paths taken from the body itself, so that they meet its rules.
    for (const QByteArray& line : body.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        QString path = QString::fromUtf8(line.mid(colon + 1)).trimmed();
        path.remove(u'*');
        path.remove(u'$');
        path.remove(u'%');
        path.remove(u'#');
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        const bool verdict = rules.allowed(path);
        QB_FUZZ_CHECK(rules.allowed(respelled(path, true)) == verdict);
    }
}

void checkTags(QStringView html)
{
    TagWalker w(html);
    qsizetype items = 0;
    for (TagWalker::Item it = w.next(); it != TagWalker::Item::End; it = w.next()) {
        QB_FUZZ_CHECK(++items <= html.size());
        if (it == TagWalker::Item::StyleText) {
            QB_FUZZ_CHECK(inside(w.styleText(), html));
            continue;
        }
        QB_FUZZ_CHECK(!w.tagName().isEmpty() && inside(w.tagName(), html));
        for (const TagAttr& a : w.attrs()) {
            QB_FUZZ_CHECK(!a.name.isEmpty() && inside(a.name, html) && inside(a.value, html));
            const QString v = attrValue(a.value);
            QB_FUZZ_CHECK(v.size() <= a.value.size());
            if (looksLikeUrl(v))
                for (const QChar c : QStringView(v).trimmed())
                    QB_FUZZ_CHECK(!isSpace(c));
        }
    }
    const QStringList sheets = stylesheetsOf(html, QStringLiteral("http://h/p/index.html"));
    QB_FUZZ_CHECK(QSet<QString>(sheets.begin(), sheets.end()).size() == sheets.size());
    for (const QString& s : sheets)
        QB_FUZZ_CHECK(
            s.startsWith(u"http://", Qt::CaseInsensitive) || s.startsWith(u"https://", Qt::CaseInsensitive));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray raw = fuzz::bytes(data + 1, size - 1);
    const QString text = QString::fromUtf8(raw);
    switch (data[0] % 4) {
    case 0:
        checkSrcset(text);
        break;
    case 1:
        checkCss(text);
        break;
    case 2:
        checkRobots(raw);
        break;
    default:
        checkTags(text);
        break;
    }
    return 0;
}
