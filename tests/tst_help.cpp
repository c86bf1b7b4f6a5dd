#include "fakes.h"
#include "tools/help.h"

#include <QtTest>

using namespace qb;

class TstHelp : public QObject {
    Q_OBJECT
private slots:
    void versionText()
    {
        // The name line keeps its seven spaces on both sides; an empty line;
        // three notice lines indented by seven spaces; CR LF between lines, none at the end.
        const QString expected
            = QStringLiteral(u"       Quillbarrow Version 2.00       \r\n"
                             u"\r\n"
                             u"       ウェブサイトのファイルを集めて保存するツールです。\r\n"
                             u"       本ソフトウェアは無保証で提供されます。\r\n"
                             u"       収集の際は各サイトの利用条件をお守りください。");
        QCOMPARE(tools::versionText(), expected);
    }

    // The box has the three-button set and no icon, and nothing follows it.
    void versionBox()
    {
        test::World w;
        w.prompt.answer = MsgResult::Retry;
        tools::showVersion(w.tools);
        QCOMPARE(w.prompt.boxes.size(), std::size_t(1));
        const test::FakePrompt::Box& box = w.prompt.boxes.front();
        QCOMPARE(box.title, QStringLiteral(u"バージョン情報"));
        QCOMPARE(box.text, tools::versionText());
        QVERIFY(box.buttons == MsgButtons::CancelRetryContinue);
        QVERIFY(box.icon == MsgIcon::None);
        QCOMPARE(w.prompt.beeps, 0);
        QVERIFY(w.status.messages().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstHelp)
#include "tst_help.moc"
