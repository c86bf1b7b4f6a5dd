#include "app/base/switches.h"
#include "app/base/vocab.h"
#include "fakes.h"

#include <QtTest>

using namespace qb;
Q_DECLARE_METATYPE(qb::Switches)

class TestSwitches : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelsShowTheValue_data()
    {
        QTest::addColumn<Switches>("sw");
        QTest::addColumn<QStringList>("panels");
        QTest::newRow("manual") << Switches {}
                                << QStringList { panel::Manual, panel::TreeOff, panel::ListOff };
        QTest::newRow("pages ticked") << Switches { false, true, false }
                                      << QStringList { panel::Manual, panel::TreeOn, panel::ListOff };
        QTest::newRow("files ticked") << Switches { false, false, true }
                                      << QStringList { panel::Manual, panel::TreeOff, panel::ListOn };
        QTest::newRow("automatic") << Switches { true, false, false }
                                   << QStringList { panel::Automatic, QString(), QString() };
    }
    void panelsShowTheValue()
    {
        QFETCH(Switches, sw);
        QFETCH(QStringList, panels);
        test::World w;
        w.s.stateFlags = flag::autoMode;
        setSwitches(w.ctx, sw);
        QCOMPARE(w.s.sw, sw);
        QCOMPARE(w.status.text(panel::Mode), panels[0]);
        QCOMPARE(w.status.text(panel::TreeChecks), panels[1]);
        QCOMPARE(w.status.text(panel::ListChecks), panels[2]);
        QCOMPARE(w.s.stateFlags, flag::autoMode); // the run bit is not the switch
    }
};

QTEST_GUILESS_MAIN(TestSwitches)
#include "tst_switches.moc"
