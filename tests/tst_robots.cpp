/*
 * Checks robots.txt parsing and path matching with a table of small bodies, one path and one
 * expected verdict per row. QtTest runs allowed() once per row of allowed_data(), and each run
 * parses its own body, so rows share nothing and their order is free. Two further tests take an
 * object that parsed nothing and bodies larger than the parser's limits.
 */
#include "crawler/robots.h"

#include <QtTest>

using namespace qb::crawler;

class TestRobots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void allowed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        // The path is decoded as UTF-8 while the body stays raw bytes, so a body may hold a byte
        // order mark or UTF-8 text as a server would send it.
        auto row = [](const char* name, const QByteArray& body, const char* path, bool allowed) {
            QTest::newRow(name) << body << QString::fromUtf8(path) << allowed;
        };
        row("no file", "", "/a", true);
        row("only comments", "# nothing\n\n", "/a", true);
        // With everything forbidden, /robots.txt itself stays allowed, and an empty path is judged
        // like the root.
        const QByteArray all = "User-agent: *\nDisallow: /\n";
        row("all forbidden", all, "/a.html", false);
        row("robots.txt itself", all, "/robots.txt", true);
        row("empty path", all, "", false);
        // The longest matching rule decides: for /a/b/c.jpg, "/a/b" beats "/a", while /a/c.jpg
        // matches "/a" alone.
        const QByteArray nested = "User-agent: *\nDisallow: /a\nAllow: /a/b\n";
        row("Allow beats a shorter Disallow", nested, "/a/b/c.jpg", true);
        row("the shorter Disallow elsewhere", nested, "/a/c.jpg", false);
        row("Disallow beats a shorter Allow", "User-agent: *\nAllow: /a\nDisallow: /a/b\n", "/a/b", false);
        row("Allow wins a tie", "User-agent: *\nDisallow: /a\nAllow: /a\n", "/a", true);
        row("no rule matches", nested, "/b", true);
        row("paths are case-sensitive", "User-agent: *\nDisallow: /A\n", "/a", true);

        // A group naming our token replaces the * group rather than adding to it, so /open.html is
        // allowed although * forbids everything.
        const QByteArray ours = "User-agent: *\nDisallow: /\n\nUser-agent: quillbarrow\nDisallow: /private\n";
        row("our group, not *", ours, "/open.html", true);
        row("our group's rule", ours, "/private/1.jpg", false);
        row("our token with a version", "User-agent: *\nDisallow: /\nUser-agent: Quillbarrow/2.0\nAllow: /\n",
            "/a", true);
        row("another crawler's group", "User-agent: Otherbot\nDisallow: /\n", "/a", true);
        row("a longer name is not ours", "User-agent: Quillbarrowbot\nDisallow: /\n", "/a", true);
        row("our empty group allows all", "User-agent: *\nDisallow: /\nUser-agent: Quillbarrow\n", "/a",
            true);
        // /c stands only in the second group of ours, so stopping at the first would allow it.
        row("our groups merge",
            "User-agent: Quillbarrow\nDisallow: /a\nUser-agent: x\nDisallow: /b\n"
            "User-agent: QUILLBARROW\nDisallow: /c\n",
            "/c", false);
        row("a group for two", "User-agent: x\nUser-agent: quillbarrow\nDisallow: /x\n", "/x", false);
        row("a user-agent after rules starts a group",
            "User-agent: quillbarrow\nDisallow: /x\nUser-agent: other\nDisallow: /y\n", "/y", true);
        row("empty Disallow", "User-agent: *\nDisallow:\n", "/a", true);
        row("rules before any group", "Disallow: /\nUser-agent: *\nDisallow: /x\n", "/a", true);
        // /b/c matches the last rule alone. If the lone CR did not end its line, the comment "#
        // no" would swallow that rule.
        row("comments, case, odd line ends",
            "\xEF\xBB\xBFUSER-AGENT : * # all\r\n\r\ndisallow:/a # no\rDISALLOW:\t/b\t\n", "/b/c", false);
        row("lines without a colon", "User-agent *\nDisallow /\nUser-agent: *\nDisallow: /x\n", "/a", true);

        const QByteArray pdf = "User-agent: *\nDisallow: /*.pdf$\n";
        row("* and $", pdf, "/a/b.pdf", false);
        // The query belongs to the matched text, so ".pdf" is not at the end here.
        row("$ is the end", pdf, "/a/b.pdf?x=1", true);
        const QByteArray pq = "User-agent: *\nDisallow: /p*q\n";
        row("* over a run", pq, "/p/x/q/r", false);
        row("* over nothing", pq, "/pq", false);
        row("* needs what follows", pq, "/p/x", true);
        row("$ alone", "User-agent: *\nDisallow: /$\n", "/a", true);
        row("$ alone, the root", "User-agent: *\nDisallow: /$\n", "/", false);
        row("a $ inside is a character", "User-agent: *\nDisallow: /a$b\n", "/a$b", false);
        // %2A in a rule means a literal asterisk, not the wildcard.
        row("a * in the path is a character", "User-agent: *\nDisallow: /a%2A\n", "/a*", false);
        row("the query counts", "User-agent: *\nDisallow: /*?\n", "/a.php?id=1", false);
        row("a fragment does not", "User-agent: *\nDisallow: /a$\n", "/a#top", false);
        row("a rule without its slash", "User-agent: *\nDisallow: a\n", "/a", false);

        row("unreserved escapes in the rule", "User-agent: *\nDisallow: /%7Euser\n", "/~user/x", false);
        row("unreserved escapes in the path", "User-agent: *\nDisallow: /~joe\n", "/%7ejoe", false);
        // %2F and "/" stay different, although escapes of unreserved characters such as %7E equal
        // the plain character.
        row("an escaped slash is no slash", "User-agent: *\nDisallow: /a/b\n", "/a%2Fb", true);
        row("escapes in either case", "User-agent: *\nDisallow: /a%2fb\n", "/a%2Fb", false);
        row("UTF-8 rule, encoded path", "User-agent: *\nDisallow: /\xE3\x83\x84\n", "/%E3%83%84", false);
        row("encoded rule, UTF-8 path", "User-agent: *\nDisallow: /%e3%83%84\n", "/\u30c4", false);
        row("a space in the path", "User-agent: *\nDisallow: /a%20b\n", "/a b", false);
    }
    void allowed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(RobotsRules::parse(body).allowed(path), allowed);
    }

    void defaultAllowsEverything() { QVERIFY(RobotsRules().allowed(u"/a")); }

    // Only the first 512 KiB count, without a line cut there, and only the
    // first 10,000 rules.
    void bounded()
    {
        // The filler stops 12 bytes short of the limit. The line break and the 11 bytes of
        // "Disallow: /" fill those, so the cut falls just before the "a". Keeping the cut line
        // would forbid every path, /late included.
        QByteArray big = "User-agent: *\nDisallow: /early\n";
        big += QByteArray(kMaxRobotsBytes - big.size() - 12, '#') + "\nDisallow: /a\nDisallow: /late\n";
        const RobotsRules cut = RobotsRules::parse(big);
        QVERIFY(!cut.allowed(u"/early"));
        QVERIFY(cut.allowed(u"/a")); // "Disallow: /" fits, the rest of its line does not
        QVERIFY(cut.allowed(u"/late"));
        QCOMPARE(cut.ruleCount(), std::size_t(1));

        QByteArray many = "User-agent: *\n";
        // The loop writes one rule more than the cap. The closing $ keeps "/r1" from also matching
        // "/r10000", which would hide the dropped rule.
        for (std::size_t i = 0; i <= kMaxRobotsRules; ++i)
            many += "Disallow: /r" + QByteArray::number(qulonglong(i)) + "$\n";
        const RobotsRules capped = RobotsRules::parse(many);
        QCOMPARE(capped.ruleCount(), kMaxRobotsRules);
        // Numbering starts at 0, so the last rule kept is the cap minus 1, and the next is
        // dropped.
        QVERIFY(!capped.allowed(QString::fromLatin1("/r%1").arg(kMaxRobotsRules - 1)));
        QVERIFY(capped.allowed(QString::fromLatin1("/r%1").arg(kMaxRobotsRules)));
    }
};

QTEST_GUILESS_MAIN(TestRobots)
#include "tst_robots.moc"
