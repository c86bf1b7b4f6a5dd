#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace qb::crawler {

struct TagAttr {
    QStringView name; // as written
    QStringView value; // as written, without its quotes; empty when it has none
};

// The start tags of an HTML text with their attributes, read in one pass the
// way a browser's tokenizer finds them: comments, end tags, doctypes and the
// text of script, style, textarea, title, xmp, iframe, noembed and noframes
// elements hold no tags. After a <style> tag its text comes as an item of its
// own. A tag that the text leaves unclosed (no ">", or a quote that never
// closes) is no tag, and nothing after it is either.
class TagWalker {
public:
    explicit TagWalker(QStringView html)
        : s_(html)
    {
    }

    enum class Item { Tag, StyleText, End };
    Item next();

    // The last tag: its name and attributes in the order written, repeats kept.
    QStringView tagName() const { return name_; }
    const std::vector<TagAttr>& attrs() const { return attrs_; }
    // With StyleText: the text of the <style> element.
    QStringView styleText() const { return style_; }
    // After a Tag of an element whose text is not markup (script, style, ...): that text.
    QStringView rawText() const { return raw_; }
    // Where the walk stands: just past the last tag's ">" (past its text for
    // an element whose text holds no tags).
    qsizetype end() const { return pos_; }

private:
    char16_t at(qsizetype i) const { return i < s_.size() ? s_[i].unicode() : char16_t(0); }
    bool readTag(qsizetype i);
    void skipRawText();

    QStringView s_;
    qsizetype pos_ = 0;
    QStringView name_;
    std::vector<TagAttr> attrs_;
    QStringView style_;
    QStringView raw_;
    bool styleNext_ = false;
};

// Whether a tag or attribute name is lower (lower-case ASCII), ignoring case.
bool nameIs(QStringView name, QStringView lower);
// An attribute value with its character references undone: "&amp;", "&quot;",
// "&apos;", "&lt;", "&gt;", "&nbsp;", "&#38;" and "&#x26;".
QString attrValue(QStringView raw);

} // namespace qb::crawler
