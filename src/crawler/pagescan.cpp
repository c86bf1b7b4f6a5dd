#include "crawler/pagescan.h"

#include "base/vocab.h"
#include "crawler/basehref.h"
#include "crawler/crawlstate.h"
#include "crawler/embedlinks.h"
#include "crawler/imagesizes.h"
#include "crawler/links.h"
#include "crawler/tagwalk.h"

#include <new>
#include <utility>
#include <vector>

namespace qb::crawler {

namespace {

const QString kPreparing = QStringLiteral(u"接続しました。リンクを調べる準備をしています　");
const QString kWarnTitle = QStringLiteral(u"警告！");
const QString kWarnText = QStringLiteral(u"システムリソースが不足しています。\r\n処理は継続できません。");

// Pages this long or longer are cut in chunks before they are split.
constexpr qsizetype kChunk = 5000;
constexpr qsizetype kCloseALen = 4;

// Marks the scan for the window, which defers a close until the scan is over;
// a scan started from inside another one's yield leaves the mark to the outer one.
class ScanningMark {
public:
    explicit ScanningMark(bool& flag)
        : flag_(flag)
        , was_(flag)
    {
        flag_ = true;
    }
    ~ScanningMark() { flag_ = was_; }
    ScanningMark(const ScanningMark&) = delete;
    ScanningMark& operator=(const ScanningMark&) = delete;

private:
    bool& flag_;
    bool was_;
};

// The smaller sizes of the page's images, for as long as its scan lasts; a
// scan run from inside another one's yield gives the outer one its own back.
class SmallerSizes {
public:
    SmallerSizes(State& own, QSet<QString> sizes)
        : own_(own)
        , was_(std::exchange(own.smallerSizes, std::move(sizes)))
    {
    }
    ~SmallerSizes() { own_.smallerSizes = std::move(was_); }
    SmallerSizes(const SmallerSizes&) = delete;
    SmallerSizes& operator=(const SmallerSizes&) = delete;

private:
    State& own_;
    QSet<QString> was_;
};

struct Span {
    qsizetype begin;
    qsizetype end;
};

enum class Step { Go, Stop, Fail };

class Scanner {
public:
    Scanner(Ctx& ctx, const QString& text, const ScannedPage& page)
        : ctx_(ctx)
        , s_(ctx.s)
        , base_(baseHrefOf(text, page.url))
        , page_ { base_.url, page.ticked }
        , text_(text)
    {
    }

    ScanEnd run();
    // Where the text the splitting left uncut begins.
    qsizetype restFrom() const { return rest_; }
    // The links before the second look began (all of them when it did not).
    int counted() const { return std::max(0, (embedFrom_ >= 0 ? embedFrom_ : s_.table.count) - first_); }

private:
    // Lets pending events run; Stop, or a close of the window, ends the scan.
    bool yieldStops()
    {
        ctx_.p.shell.processEvents();
        return s_.has(flag::stopRequested) || s_.run.closeRequested;
    }
    void takeTitle();
    Step split();
    Step splitShort();
    Step splitLong();
    Step cutPiece(qsizetype from, qsizetype to, bool found);
    enum class Refresh { None, Taken, Fail };
    Refresh refresh();
    Step searchAttributes(const Span& piece);

    Ctx& ctx_;
    Shared& s_;
    const BaseHref base_;
    // Its links resolve against the base.
    const ScannedPage page_;
    ScanText text_;
    std::vector<Span> pieces_;
    qsizetype n_ = 0;
    int first_ = 0; // the table's count when the scan began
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
    if (p1 < 0 || p2 < 0 || p2 < p1 || s_.table.links.empty())
        return;
    const QString title = attrValue(text_.view(p1 + ScanText::length(Pat::TitleOpen), p2));
    ctx_.p.tree.clear();
    s_.table.links[0].title = title;
    ctx_.p.tree.addNode(0, title, NodeIcon::OpenScanned);
}

// Piece n_ is [from, to); when it ended at a "</a>", the counter moves on.
Step Scanner::cutPiece(qsizetype from, qsizetype to, bool found)
{
    pieces_.push_back({ from, to });
    if (found)
        ++n_;
    return yieldStops() ? Step::Stop : Step::Go;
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
            ctx_.p.status.setText(panel::Message, kPreparing + QString::number(n_));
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
    writeCandidate(s_, attrValue(text_.view(from, q)), page_.ticked);
    if (!clearChildRange(s_) || !acceptCandidate(ctx_))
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
                addAnchorLink(ctx_, page_, piece);
            d = piece.begin;
        } else if (src >= 0) {
            piece.begin = src + ScanText::length(Pat::Src);
            const SourceStep st = addSourceLink(ctx_, page_, piece);
            if (!st.ok)
                return Step::Fail;
            more = st.next != 0;
            d = piece.begin + st.next - 1;
        } else {
            more = false;
        }
        if (yieldStops())
            return Step::Stop;
        if (!more)
            return Step::Go;
    }
}

ScanEnd Scanner::run()
{
    first_ = s_.table.count;
    if (s_.has(flag::rootFetchBusy))
        takeTitle();

    switch (split()) {
    case Step::Stop:
        return ScanEnd::Stopped;
    case Step::Fail:
        return ScanEnd::Failed;
    case Step::Go:
        break;
    }

    const int first = first_ = s_.table.count;
    SmallerSizes sizes(ctx_.own, s_.opt.allSizes ? QSet<QString>() : smallerSizes(text_.text(), page_.url));
    Refresh rf = Refresh::None;
    if (n_ == 0)
        rf = refresh();
    if (rf == Refresh::Fail)
        return ScanEnd::Failed;
    if (rf == Refresh::None) {
        for (const Span& piece : pieces_) {
            const Step st = searchAttributes(piece);
            if (st == Step::Stop)
                return ScanEnd::Stopped;
            if (st == Step::Fail)
                return ScanEnd::Failed;
        }
        pieces_ = {}; // the second look needs them no more
        embedFrom_ = s_.table.count;
        switch (addEmbeddedLinks(ctx_, page_, text_.text(), first, [this] { return yieldStops(); })) {
        case EmbedEnd::Stopped:
            return ScanEnd::Stopped;
        case EmbedEnd::Failed:
            return ScanEnd::Failed;
        case EmbedEnd::Done:
            break;
        }
    }

    // A new crawl started during a yield has replaced the table: the links
    // found are not this page's any more.
    if (s_.table.count < first)
        return ScanEnd::Done;
    const int cur = s_.cur.curLink;
    if (s_.table.count != first) {
        if (cur < 0 || static_cast<std::size_t>(cur) >= s_.table.links.size())
            return ScanEnd::Failed;
        s_.table.links[static_cast<std::size_t>(cur)].firstChild = first;
        s_.table.links[static_cast<std::size_t>(cur)].lastChild = s_.table.count - 1;
    }
    return ScanEnd::Done;
}

void warn(Ctx& ctx)
{
    ctx.p.prompt.beep();
    ctx.p.prompt.message(MsgIcon::Exclamation, MsgButtons::Ok, kWarnTitle, kWarnText);
}

} // namespace

ScanResult scanPage(Ctx& ctx, const QString& text, const ScannedPage& page)
{
    ScanningMark mark(ctx.s.run.scanning);
    ScanResult result { ScanEnd::Failed, 0, text, 0 };
    try {
        // The scanner keeps its own copies of the text and the page: its views
        // stay valid whatever a handler run during a yield does.
        if (text.size() <= ScanText::kMaxSize) {
            Scanner scanner(ctx, text, page);
            result.end = scanner.run();
            result.counted = scanner.counted();
            result.restFrom = scanner.restFrom();
        }
    } catch (const std::bad_alloc&) {
        result.end = ScanEnd::Failed;
    }
    if (result.end == ScanEnd::Failed)
        warn(ctx);
    return result;
}

} // namespace qb::crawler
