#include "crawler/scanpage.h"

#include "base/urlkind.h"
#include "base/vocab.h"
#include "crawler/crawlstate.h"
#include "crawler/scanbase.h"
#include "crawler/scanembeds.h"
#include "crawler/scanlinks.h"
#include "crawler/scansheets.h"
#include "crawler/scansizes.h"
#include "crawler/scantags.h"

#include <limits>
#include <new>
#include <vector>

namespace qb::crawler {

namespace {

const QString kPreparing = QStringLiteral(u"接続しました。リンクを調べる準備をしています　");
const QString kScanning = QStringLiteral(u"リンク先を調べています。検出リンク数：　");
const QString kWarnTitle = QStringLiteral(u"警告！");
const QString kWarnText = QStringLiteral(u"システムリソースが不足しています。\r\n処理は継続できません。");

// Pages this long or longer are cut in chunks before they are split.
constexpr qsizetype kChunk = 5000;
constexpr qsizetype kCloseALen = 4;

struct Span {
    qsizetype begin;
    qsizetype end;
};

enum class Step { Go, Stop, Fail };

class Scanner {
public:
    Scanner(const QString& text, const ScannedPage& page, const ScanOptions& options)
        : options_(options)
        , base_(baseHrefOf(text, page.url))
        , page_ { base_.url, page.ticked }
        , text_(text)
    {
        sink_.autoMode = options.autoMode;
    }

    Step run();
    Findings take();

private:
    // The links before the second look began (all of them when it did not).
    int counted() const { return std::max(0, (embedFrom_ >= 0 ? embedFrom_ : sink_.table.count) - first_); }
    // A run stopped or a window closed meanwhile: the rest would be thrown away.
    bool cancelled() const { return options_.cancel && options_.cancel->load(std::memory_order_relaxed); }
    void takeTitle();
    Step split();
    Step splitShort();
    Step splitLong();
    Step cutPiece(qsizetype from, qsizetype to, bool found);
    enum class Refresh { None, Taken, Fail };
    Refresh refresh();
    Step searchAttributes(const Span& piece);

    const ScanOptions options_;
    ScanSink sink_;
    std::optional<QString> title_;
    int prepared_ = -1;
    const BaseHref base_;
    // Its links resolve against the base.
    const ScannedPage page_;
    ScanText text_;
    std::vector<Span> pieces_;
    qsizetype n_ = 0;
    int first_ = 0; // the sink's count when the attribute search began
    int embedFrom_ = -1; // and when the second look began
    qsizetype rest_ = 0; // the text the splitting leaves uncut begins here
};

void Scanner::takeTitle()
{
    const qsizetype head = text_.find(Pat::HeadClose, 0, text_.size());
    if (head < 0)
        return;
    const qsizetype p1 = text_.find(Pat::TitleOpen, 0, head);
    const qsizetype p2 = text_.find(Pat::TitleClose, 0, head);
    // A "</title>" before the "<title>" is a broken head: it has no title.
    if (p1 < 0 || p2 < 0 || p2 < p1)
        return;
    title_ = attrValue(text_.view(p1 + ScanText::length(Pat::TitleOpen), p2));
}

// Piece n_ is [from, to); when it ended at a "</a>", the counter moves on.
Step Scanner::cutPiece(qsizetype from, qsizetype to, bool found)
{
    pieces_.push_back({ from, to });
    if (found)
        ++n_;
    return cancelled() ? Step::Stop : Step::Go;
}

Step Scanner::splitShort()
{
    for (;;) {
        const qsizetype p = text_.find(Pat::CloseA, rest_, text_.size());
        const qsizetype from = rest_;
        if (p >= 0)
            rest_ = p + kCloseALen;
        if (const Step st = cutPiece(from, p >= 0 ? rest_ : text_.size(), p >= 0); st != Step::Go)
            return st;
        if (p < 0)
            return Step::Go;
    }
}

// The same pieces as splitShort, cut from chunks that end at the first "</a>"
// beginning 5000 characters or more into the uncut text, so the long text is
// never copied per anchor; with the preparation text before each piece.
Step Scanner::splitLong()
{
    for (;;) {
        const qsizetype p = text_.find(Pat::CloseA, rest_ + kChunk - 1, text_.size());
        qsizetype chunk = rest_;
        const qsizetype chunkEnd = p >= 0 ? p + kCloseALen : text_.size();
        if (p >= 0)
            rest_ = chunkEnd;
        for (;;) {
            const qsizetype q = text_.find(Pat::CloseA, chunk, chunkEnd);
            prepared_ = static_cast<int>(std::min<qsizetype>(n_, std::numeric_limits<int>::max()));
            const qsizetype from = chunk;
            if (q >= 0)
                chunk = q + kCloseALen;
            if (const Step st = cutPiece(from, q >= 0 ? chunk : chunkEnd, q >= 0); st != Step::Go)
                return st;
            // A chunk cut at a "</a>" ends with it; the last chunk goes on to
            // the piece after its last "</a>", empty or not, as the short form does.
            if (q < 0 || (chunk == chunkEnd && p >= 0))
                break;
        }
        if (p < 0)
            return Step::Go;
    }
}

Step Scanner::split()
{
    pieces_.clear();
    n_ = 0;
    return text_.size() < kChunk ? splitShort() : splitLong();
}

Scanner::Refresh Scanner::refresh()
{
    const Span& piece = pieces_.front();
    if (text_.find(Pat::Frameset, piece.begin, piece.end) >= 0)
        return Refresh::None;
    const qsizetype r = text_.find(Pat::Refresh, piece.begin, piece.end);
    const qsizetype u = text_.find(Pat::UrlKey, r, piece.end);
    if (u < 0)
        return Refresh::None;
    const qsizetype from = u + ScanText::length(Pat::UrlKey);
    const qsizetype q = text_.find(Pat::DQuote, from, piece.end);
    if (q < 0 || q - from > kMaxValueLength)
        return Refresh::None;
    writeCandidate(sink_, attrValue(text_.view(from, q)), page_.ticked);
    if (!acceptCandidate(sink_))
        return Refresh::Fail;
    return Refresh::Taken;
}

Step Scanner::searchAttributes(const Span& span)
{
    Piece piece { &text_, span.begin, span.end };
    qsizetype d = piece.begin; // absolute search start
    for (;;) {
        const qsizetype h = piece.find(Pat::Href, d);
        const qsizetype src = piece.find(Pat::Src, d);
        bool more = true;
        if (h >= 0 && (src < 0 || h < src)) {
            piece.begin = h + ScanText::length(Pat::Href);
            if (!base_.inTag(h))
                addAnchorLink(sink_, page_, piece);
            d = piece.begin;
        } else if (src >= 0) {
            piece.begin = src + ScanText::length(Pat::Src);
            const SourceStep st = addSourceLink(sink_, page_, piece);
            if (!st.ok)
                return Step::Fail;
            more = st.next != 0;
            d = piece.begin + st.next - 1;
        } else {
            more = false;
        }
        if (cancelled())
            return Step::Stop;
        if (!more)
            return Step::Go;
    }
}

Step Scanner::run()
{
    if (options_.title)
        takeTitle();
    if (const Step st = split(); st != Step::Go)
        return st;

    const int first = first_ = sink_.table.count;
    if (!options_.allSizes)
        sink_.smallerSizes = smallerSizes(text_.text(), page_.url);
    Refresh rf = Refresh::None;
    if (n_ == 0)
        rf = refresh();
    if (rf == Refresh::Fail)
        return Step::Fail;
    if (rf == Refresh::None) {
        for (const Span& piece : pieces_)
            if (const Step st = searchAttributes(piece); st != Step::Go)
                return st;
        pieces_ = {}; // the second look needs them no more
        embedFrom_ = sink_.table.count;
        switch (addEmbeddedLinks(sink_, page_, text_.text(), first, [this] { return cancelled(); })) {
        case EmbedEnd::Stopped:
            return Step::Stop;
        case EmbedEnd::Failed:
            return Step::Fail;
        case EmbedEnd::Done:
            break;
        }
    }
    return Step::Go;
}

Findings Scanner::take()
{
    Findings f;
    f.title = std::move(title_);
    f.counted = counted();
    f.prepared = prepared_;
    f.restFrom = rest_;
    const auto n = static_cast<std::size_t>(std::max(sink_.table.count, 0));
    f.links.reserve(n);
    for (std::size_t i = 0; i < n && i < sink_.table.links.size(); ++i) {
        LinkRecord& r = sink_.table.links[i];
        const bool page = isPageUrl(r.url) || r.kind == LinkKind::PageCandidate;
        f.links.push_back({ std::move(r.url), std::move(r.title), r.kind, page });
    }
    return f;
}

void warn(Ctx& ctx)
{
    ctx.p.prompt.beep();
    ctx.p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kWarnTitle, kWarnText);
}

} // namespace

Findings scanPage(const QString& text, const ScannedPage& page, const ScanOptions& options)
{
    Findings found;
    try {
        // The scanner keeps its own copies of the text and the page.
        if (text.size() <= ScanText::kMaxSize) {
            Scanner scanner(text, page, options);
            const Step st = scanner.run();
            found = scanner.take();
            found.ok = st != Step::Fail;
            found.sheets = stylesheetsOf(text, page.url);
        } else {
            found.ok = false;
        }
    } catch (const std::bad_alloc&) {
        found = Findings {};
        found.ok = false;
    }
    found.text = text;
    return found;
}

ScanOptions scanOptionsOf(const Shared& s, const ScannedPage& page)
{
    return { s.has(flag::autoMode), page.startPage, s.opt.allSizes, nullptr };
}

ScanResult applyFindings(Ctx& ctx, const Findings& found, const ScannedPage& page)
{
    Shared& s = ctx.s;
    ScanResult result { ScanEnd::Failed, found.counted, found.text, found.restFrom };
    if (found.title && !s.table.links.empty()) {
        ctx.p.tree.clear();
        s.table.links[0].title = *found.title;
        ctx.p.tree.addNode(0, *found.title, NodeIcon::OpenScanned);
    }
    if (found.prepared >= 0)
        ctx.p.status.setText(panel::Message, kPreparing + QString::number(found.prepared));
    const int cur = ctx.own.frontier.cursor();
    const bool curValid = cur >= 0 && static_cast<std::size_t>(cur) < s.table.links.size();
    if (!found.ok || (!found.links.empty() && !curValid)) {
        if (curValid)
            s.table.links[static_cast<std::size_t>(cur)].firstChild
                = s.table.links[static_cast<std::size_t>(cur)].lastChild = 0;
        warn(ctx);
        return result;
    }
    try {
        const int first = s.table.count;
        if (found.links.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - first - 1)) {
            warn(ctx);
            return result;
        }
        s.table.links.reserve(static_cast<std::size_t>(first) + found.links.size() + 1);
        int lastPage = -1;
        for (const FoundLink& l : found.links) {
            growLinkTable(s.table);
            LinkRecord& r = s.table.links[static_cast<std::size_t>(s.table.count)];
            r.url = l.url;
            r.title = l.label;
            r.ticked = page.ticked;
            r.kind = l.kind;
            r.contentType.clear();
            r.firstChild = 0;
            r.lastChild = 0;
            if (l.page)
                lastPage = s.table.count;
            ++s.table.count;
        }
        growLinkTable(s.table); // the table keeps its spare slot
        if (lastPage >= 0)
            ctx.p.status.setText(panel::Message, kScanning + QString::number(lastPage));
        // A page that names nothing keeps the range it had.
        if (!found.links.empty()) {
            LinkRecord& parent = s.table.links[static_cast<std::size_t>(cur)];
            parent.firstChild = first;
            parent.lastChild = s.table.count - 1;
        }
    } catch (const std::bad_alloc&) {
        warn(ctx);
        return result;
    }
    result.end = ScanEnd::Done;
    return result;
}

ScanResult scanPage(Ctx& ctx, const QString& text, const ScannedPage& page)
{
    return applyFindings(ctx, scanPage(text, page, scanOptionsOf(ctx.s, page)), page);
}

} // namespace qb::crawler
