#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <vector>

namespace qb::crawler {

// The fixed strings the scanner looks for, all compared without regard to
// the case of ASCII letters.
enum class Pat {
    CloseA, // </a>
    Href, // href=
    Src, // src=
    WindowOpen, // window.open
    Alt, // alt=
    Font, // font
    Frameset, // <frameset
    Refresh, // http-equiv="refresh
    UrlKey, // url=
    HeadClose, // </head>
    TitleOpen, // <title>
    TitleClose, // </title>
    Gt, // >
    Lt, // <
    DQuote, // "
    SQuote, // '
    RParen, // )
    Delim, // the end of an unquoted value: a space, tab, CR, LF or ">"
    Count
};

// One page's text for the scan. Every search is answered from sorted lists of
// the patterns' positions, all built in one pass over the text on the first
// search, so the many short searches of a scan cost next to nothing however
// long the page and however far the next hit lies. Delimiters, which prose
// is full of, are looked for a little way ahead first and listed only when
// one lies farther. Positions are 0-based; -1 = none.
class ScanText {
public:
    explicit ScanText(QString text);

    const QString& text() const { return text_; }
    qsizetype size() const { return text_.size(); }
    // The character at i, or 0 outside the text.
    char16_t at(qsizetype i) const { return i >= 0 && i < size() ? text_.at(i).unicode() : char16_t(0); }
    QStringView view(qsizetype from, qsizetype to) const;

    // First position p >= from of pat with the whole match before limit, or -1.
    qsizetype find(Pat pat, qsizetype from, qsizetype limit) const;
    // Whether pat (ASCII-lowercase) starts at i, ignoring ASCII case.
    bool startsWith(qsizetype i, QStringView lowerPat, qsizetype limit) const;

    static qsizetype length(Pat pat);

    // Characters the labels cut from this text may still keep, all labels
    // together: as many as the text has. Labels are stretches between tags
    // and do not overlap on a real page; on a hostile one every anchor sits
    // in the label of the one before, and the room bounds what they keep.
    qsizetype labelRoom() const { return labelRoom_; }
    void spendLabelRoom(qsizetype n) const { labelRoom_ = std::max<qsizetype>(0, labelRoom_ - n); }
    // Positions are kept in 32 bits; the scanner refuses longer texts.
    static constexpr qsizetype kMaxSize = 0x7FFFFFFF;

private:
    void buildIndex() const;
    void buildDelimIndex() const;
    // How far a search for a delimiter looks before it lists them all.
    static constexpr qsizetype kDelimProbe = 64;

    static constexpr auto kPats = static_cast<std::size_t>(Pat::Count);
    QString text_;
    mutable std::array<std::vector<quint32>, kPats> index_;
    // Where the last search of each pattern ended: searches mostly move forward.
    mutable std::array<std::size_t, kPats> hint_ {};
    mutable bool built_ = false;
    mutable bool delimsBuilt_ = false;
    mutable qsizetype labelRoom_ = 0;
};

// A stretch [begin, end) of a scan text: a piece of the page, or what is left
// of it after an attribute name.
struct Piece {
    const ScanText* text = nullptr;
    qsizetype begin = 0;
    qsizetype end = 0;

    // 1-based character i of the piece, or 0 beyond it.
    char16_t ch(qsizetype i) const { return i >= 1 && begin + i - 1 < end ? text->at(begin + i - 1) : 0; }
    qsizetype find(Pat pat, qsizetype from) const { return from < 0 ? -1 : text->find(pat, from, end); }
    QString mid(qsizetype from, qsizetype to) const { return text->view(from, to).toString(); }
};

} // namespace qb::crawler
