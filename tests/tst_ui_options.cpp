#include "app/ui/mainwindow.h"
#include "app/ui/optionsdialog.h"
#include "base/settings.h"
#include "files.h"
#include "mainwindowfixture.h"
#include "platform/cookiejar.h"
#include "platform/netstack.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace qb;
using test::Fixture;

namespace {

QStringList iniLines()
{
    return { "optLevel=2", "optRetry=3", "optMulti=4", "optIgnore=False", "savFile=/tmp/store",
        "savTree=", u"http://h.test/ページ/"_qs, "optLevel = 9" };
}

// The dialog, opened as its menu item opens it.
OptionsDialog* openOptions(Fixture& f)
{
    f.w->findChild<QAction*>(QStringLiteral("mnuToolOption"))->trigger();
    OptionsDialog* d = f.w->optionsDialog();
    return d && d->isVisible() ? d : nullptr;
}

QList<int> shown(const OptionsDialog* d)
{
    return { d->spin(0)->value(), d->spin(1)->value(), d->spin(2)->value(), d->ignoreButton(1)->isChecked(),
        d->delaySpin()->value(), d->robotsBox()->isChecked() };
}

// The spin boxes by row: the three numbers, then the delay.
QSpinBox* spinAt(const OptionsDialog* d, int i)
{
    return i < 3 ? d->spin(i) : d->delaySpin();
}

// Records the order in which windows get their close event.
class CloseLog : public QObject {
public:
    QStringList order;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Close)
            order << o->objectName();
        return false;
    }
};

} // namespace

class TstUiOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Every spin box of every frame stands in one column, and no label, box
    // or button text is cut at the dialog's fixed size.
    void tidy()
    {
        Fixture f(iniLines());
        OptionsDialog* d = openOptions(f);
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QList<QSpinBox*> spins { d->spin(0), d->spin(1), d->spin(2), d->delaySpin() };
        for (int i = 0; i < 3; ++i)
            spins << d->minimumSpin(i);
        const QRect first(spins[0]->mapTo(d, QPoint(0, 0)), spins[0]->size());
        for (QSpinBox* spin : spins) {
            const QRect at(spin->mapTo(d, QPoint(0, 0)), spin->size());
            QVERIFY2(
                at.left() == first.left() && at.right() == first.right(), qPrintable(spin->objectName()));
            QVERIFY2(spin->sizeHint().width() <= spin->width(), qPrintable(spin->objectName()));
        }
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w))
                continue;
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(w->objectName()));
            QVERIFY2(
                d->rect().contains(QRect(w->mapTo(d, QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
        }
    }

    // The dialog's texts and window kind: non-modal, fixed size, no minimise
    // or maximise box, a child of the main window (so not in the task bar).
    void looks()
    {
        Fixture f(iniLines());
        OptionsDialog* d = openOptions(f);
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("frmOption"));
        QCOMPARE(d->windowTitle(), QStringLiteral(u"設定"));
        QVERIFY(!d->isModal());
        QCOMPARE(d->parentWidget(), f.w.get());
        const Qt::WindowFlags flags = d->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QTRY_VERIFY(d->minimumSize() == d->maximumSize());
        QStringList texts;
        for (const char* name : { "Frame1", "Frame3", "Frame4" })
            texts << d->findChild<QGroupBox*>(name)->title();
        for (const char* name : { "Label1", "Label2", "Label3", "Label4" })
            texts << d->findChild<QLabel*>(name)->text();
        for (const char* name : { "optIgnore0", "optIgnore1" })
            texts << d->findChild<QRadioButton*>(name)->text();
        texts << d->findChild<QCheckBox*>("chkRobots")->text();
        for (const char* name : { "btnOK", "btnCancel" })
            texts << d->findChild<QPushButton*>(name)->text();
        QCOMPARE(texts,
            (QStringList { u"数値設定"_qs, u"他サイトへのリンク"_qs, u"サイトへの配慮"_qs, u"最大ﾘﾝｸ階層"_qs,
                u"最大ﾘﾄﾗｲ回数"_qs, u"ﾌｧｲﾙ取得多重度"_qs, u"同一ﾎｽﾄへの間隔(秒)"_qs, u"無視しない"_qs,
                u"無視する"_qs, u"robots.txt に従う"_qs, "OK", u"ｷｬﾝｾﾙ"_qs }));
        QCOMPARE(d->findChild<QGroupBox*>("Frame5")->title(), u"画像"_qs);
        QCOMPARE(d->findChild<QCheckBox*>("chkAllSizes")->text(), u"全サイズを格納"_qs);
        QVERIFY(!d->allSizesBox()->isChecked());
        QVERIFY(d->findChild<QPushButton*>("btnOK")->isDefault());
        // A file without the courtesy keys reads as their defaults: no delay, robots.txt not read.
        QCOMPARE(shown(d), (QList<int> { 2, 3, 4, 0, 0, 0 }));
    }

    // The values never leave their ranges: the text cannot be typed into and
    // the arrows stop at the ends.
    void bounds_data()
    {
        QTest::addColumn<int>("spin");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::newRow("level") << 0 << 1 << 5;
        QTest::newRow("retry") << 1 << 1 << 10;
        QTest::newRow("multi") << 2 << 1 << 4;
        QTest::newRow("delay") << 3 << 0 << 10;
    }
    void bounds()
    {
        QFETCH(int, spin);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        Fixture f(iniLines());
        OptionsDialog* d = openOptions(f);
        QVERIFY(d);
        QSpinBox* box = spinAt(d, spin);
        QCOMPARE(box->minimum(), lowest);
        QCOMPARE(box->maximum(), highest);
        auto* text = box->findChild<QLineEdit*>();
        QVERIFY(text->isReadOnly());
        box->setFocus();
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->value(), highest);
        QCOMPARE(text->text(), QString::number(highest));
        QTest::keyClicks(box, QStringLiteral("0"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(text->text(), QString::number(highest));
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->value(), lowest);
        QTest::keyClicks(box, QStringLiteral("99"));
        QCOMPARE(box->value(), lowest);
    }

    // Cancel changes nothing; each opening shows the options in effect; OK
    // puts the choice in effect and rewrites only the option lines.
    void cancelAndOk()
    {
        Fixture f(iniLines());
        const QString path = f.w->state().str.settingsPath;
        const QByteArray before = test::readFile(path);
        OptionsDialog* d = openOptions(f);
        QVERIFY(d);
        d->spin(0)->setValue(5);
        d->ignoreButton(1)->click();
        QTest::mouseClick(d->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QCOMPARE(f.w->state().opt.level, 2);
        QVERIFY(!f.w->state().has(flag::ignoreOtherSites));
        QCOMPARE(test::readFile(path), before);

        f.w->state().opt.retry = 7; // changed behind the dialog's back
        QVERIFY(openOptions(f));
        QCOMPARE(shown(d), (QList<int> { 2, 7, 4, 0, 0, 0 }));

        d->spin(0)->setValue(4);
        d->spin(2)->setValue(1);
        d->ignoreButton(1)->click();
        d->delaySpin()->setValue(3);
        d->robotsBox()->click();
        d->allSizesBox()->click();
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QCOMPARE(f.w->state().opt.level, 4);
        QCOMPARE(f.w->state().opt.retry, 7);
        QCOMPARE(f.w->state().opt.multi, 1);
        QVERIFY(f.w->state().has(flag::ignoreOtherSites));
        QCOMPARE(f.w->state().opt.delay, 3);
        QVERIFY(f.w->state().opt.robots);
        QVERIFY(f.w->state().opt.allSizes);
        // The file had no courtesy lines: they join the option lines.
        QByteArray after = before;
        after.replace("optLevel=2", "optLevel=4")
            .replace("optRetry=3", "optRetry=7")
            .replace("optMulti=4", "optMulti=1")
            .replace("optIgnore=False", "optIgnore=True\r\noptDelay=3\r\noptRobots=True\r\noptAllSizes=True");
        QCOMPARE(test::readFile(path), after);
    }

    // "最小サイズ": typed values, off by default; OK writes the lines of the
    // minimums that are set, and only those.
    void minimumSize()
    {
        Fixture f(iniLines());
        const QString path = f.w->state().str.settingsPath;
        const QByteArray before = test::readFile(path);
        OptionsDialog* d = openOptions(f);
        QVERIFY(d);
        const auto* frame = d->findChild<QGroupBox*>(QStringLiteral("Frame6"));
        QVERIFY(frame);
        QCOMPARE(frame->title(), QStringLiteral(u"最小サイズ"));
        QCOMPARE(d->minimumSpin(0)->text(), QStringLiteral(u"制限なし"));
        d->minimumSpin(0)->selectAll();
        QTest::keyClicks(d->minimumSpin(0), QStringLiteral("20"));
        d->minimumSpin(1)->setValue(300);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QCOMPARE(f.w->state().opt.minKb, 20);
        QCOMPARE(f.w->state().opt.minWidth, 300);
        QCOMPARE(f.w->state().opt.minHeight, 0);
        const QByteArray after = test::readFile(path);
        QVERIFY2(
            after.contains("optMinKB=20\r\n") && after.contains("optMinWidth=300\r\n"), after.constData());
        QVERIFY(!after.contains("optMinHeight=") && !before.contains("optMin"));
    }

    // "ネットワーク": a proxy that cannot be used is said so and keeps the
    // dialog open; one that can, and the cookie file, are written and put on
    // the stack at OK, and shown again at the next opening.
    void network()
    {
        Fixture f(iniLines());
        const QString path = f.w->state().str.settingsPath;
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        OptionsDialog* d = openOptions(f);
        QVERIFY(d);
        QCOMPARE(d->findChild<QGroupBox*>("Frame7")->title(), u"ネットワーク"_qs);
        QVERIFY(d->proxyEdit()->text().isEmpty());
        QVERIFY(d->cookieFileEdit()->text().isEmpty());

        QStringList boxes;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&boxes] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        closer.start(10);
        d->proxyEdit()->setText(u"https://proxy.example"_qs);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].contains(u"socks5"_qs));
        QVERIFY(d->isVisible());
        QVERIFY(!test::readFile(path).contains("optProxy"));

        const QString cookies = f.dir.filePath(u"cookies.txt"_qs);
        QVERIFY(test::writeFile(cookies, "a.test\tFALSE\t/\tFALSE\t0\tk\tv\n"));
        d->proxyEdit()->setText(u" proxy.example:3128 "_qs);
        d->cookieFileEdit()->setText(QDir::toNativeSeparators(cookies));
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QCOMPARE(boxes.size(), 1);
        const QByteArray after = test::readFile(path);
        QVERIFY2(after.contains("optProxy=proxy.example:3128\r\n"), after.constData());
        QVERIFY2(after.contains("optCookies=" + cookies.toLocal8Bit() + "\r\n"), after.constData());
        QCOMPARE(NetStack::shared().proxy()->port(), 3128);
        QCOMPARE(NetStack::shared().cookies().cookies().size(), 1);
        QVERIFY(openOptions(f));
        QCOMPARE(d->proxyEdit()->text(), u"proxy.example:3128"_qs);
        QCOMPARE(d->cookieFileEdit()->text(), QDir::toNativeSeparators(cookies));
    }

    // A settings file that cannot be written: the choice is in effect and a
    // box titled "設定" says it was not saved.
    void unwritableFile()
    {
        Fixture f(iniLines());
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        const QString folder = f.dir.filePath(QStringLiteral("gone.ini"));
        QVERIFY(QDir().mkdir(folder));
        f.w->state().str.settingsPath = folder;
        OptionsDialog* d = openOptions(f);
        QVERIFY(d);
        d->spin(0)->setValue(3);

        QStringList boxes;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&boxes] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle();
                box->accept();
            }
        });
        closer.start(10);
        QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QCOMPARE(boxes, QStringList { u"設定"_qs });
        QVERIFY(!d->isVisible());
        QCOMPARE(f.w->state().opt.level, 3);
    }

    // Closing the main window unloads every other window, the most recently
    // loaded first; the options dialog, loaded at start-up, goes last and is
    // unloaded even while hidden. Its unsaved edits are dropped.
    void shutdownUnloadsInOrder()
    {
        for (const bool showOptions : { false, true }) {
            Fixture f(iniLines());
            QPointer<OptionsDialog> d = f.w->optionsDialog();
            QVERIFY(d && !d->isVisible());
            CloseLog log;
            d->installEventFilter(&log);
            QWidget other;
            other.setObjectName(QStringLiteral("frmOther"));
            other.setWindowTitle(QStringLiteral("other"));
            other.installEventFilter(&log);
            other.show();
            if (showOptions) {
                QVERIFY(openOptions(f));
                d->spin(0)->setValue(5);
            }
            f.w->close();
            QVERIFY(!other.isVisible());
            QVERIFY(d.isNull());
            QCOMPARE(log.order, (QStringList { "frmOther", "frmOption" }));
            QCOMPARE(f.w->state().opt.level, 2);
        }
    }
};

QTEST_MAIN(TstUiOptions)
#include "tst_ui_options.moc"
