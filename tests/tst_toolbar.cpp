/*
 * Checks the table that turns a toolbar button's key into a command. Each row gives a key and the
 * expected command number, and a single slot looks the key up and compares; keys that differ by
 * case or by a trailing space have to give no command at all.
 */
#include "app/toolbar.h"

#include <QtTest>

using namespace qb;

class TestToolbar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The dispatch by button key: exact keys only.
    void dispatch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("command"); // -1 = nothing
        QTest::newRow("open") << "btnOpen" << int(Command::FileOpen);
        QTest::newRow("save") << "btnSave" << int(Command::FileSave);
        QTest::newRow("insert") << "btnInsert" << int(Command::ViewAdd);
        QTest::newRow("renew") << "btnRenew" << int(Command::ViewNew);
        QTest::newRow("stop") << "btnStop" << int(Command::ViewStop);
        QTest::newRow("store") << "btnFileBegin" << int(Command::FileBegin);
        QTest::newRow("help") << "btnHelp" << int(Command::HelpIndex);
        QTest::newRow("other case") << "btnopen" << -1;
        QTest::newRow("trailing space") << "btnStop " << -1;
        QTest::newRow("unknown") << "btnDelete" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void dispatch()
    {
        QFETCH(QString, key);
        QFETCH(int, command);
        const auto c = toolbar::commandForButton(key);
        // The result may be empty, so it is tested before being read, and an empty one becomes -1
        // to match the column.
        QCOMPARE(c ? int(*c) : -1, command);
    }
};

QTEST_GUILESS_MAIN(TestToolbar)
#include "tst_toolbar.moc"
