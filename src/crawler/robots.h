#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <vector>

namespace qb::crawler {

// The product token by which a robots.txt addresses this program.
inline constexpr QByteArrayView kRobotsAgent = "Quillbarrow";
// Only this much of a robots.txt is read (a crawler must read 500 KiB at
// least); a line cut at the limit is dropped.
inline constexpr qsizetype kMaxRobotsBytes = 512 * 1024;
// The most rules kept of one file: a check costs at most this many scans of
// the path.
inline constexpr std::size_t kMaxRobotsRules = 10000;

// What a robots.txt allows one crawler. The groups that name the crawler's
// product token (in any case; "Quillbarrow/2.0" names "quillbarrow") are
// merged and used; when none does, the groups of "*". Of the Allow and
// Disallow rules that match a path the longest wins, Allow on a tie; no match
// allows. "*" in a rule matches any run of characters and a final "$" the
// end of the path. Paths and rules are compared with their percent-encoding
// made alike: unreserved characters decoded, other escapes in upper case,
// bytes outside printable ASCII encoded.
class RobotsRules {
public:
    // Allows everything, as a missing or empty file does.
    RobotsRules() = default;
    static RobotsRules parse(QByteArrayView body, QByteArrayView agent = kRobotsAgent);

    // Whether a URL with this path and query ("/a/b.html?x=1") may be fetched.
    bool allowed(QStringView pathAndQuery) const;
    std::size_t ruleCount() const { return rules_.size(); }

private:
    struct Rule {
        QByteArray pattern; // made alike, final "$" included
        bool allow = false;
    };
    std::vector<Rule> rules_;
};

} // namespace qb::crawler
