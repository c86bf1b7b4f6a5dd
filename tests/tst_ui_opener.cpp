// The desktop's opener as the window's shell runs it: an opener that finds no
// application is heard from after it has begun, and then said so.

#include "platform/ui/qtshell.h"

#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace qb;

class TstUiOpener : public QObject {
    Q_OBJECT
private slots:
    void openerStatus_data();
    void openerStatus();
};

void TstUiOpener::openerStatus_data()
{
    QTest::addColumn<int>("exitCode"); // of the opener on the path; -1: no opener there
    QTest::addColumn<bool>("began"); // openPath's answer
    QTest::addColumn<bool>("failed"); // onOpenFailed came
    QTest::newRow("opened") << 0 << true << false;
    QTest::newRow("no application for it") << 3 << true << true;
    QTest::newRow("the opening failed") << 4 << true << true;
    // Offscreen, the toolkit's own opener has nothing to open with.
    QTest::newRow("no opener") << -1 << false << false;
}

void TstUiOpener::openerStatus()
{
    QFETCH(int, exitCode);
    QFETCH(bool, began);
    QFETCH(bool, failed);
    QTemporaryDir bin;
    const QString ran = bin.filePath(QStringLiteral("ran"));
    if (exitCode >= 0) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\necho \"$1\" > '" + ran.toUtf8() + "'\nexit " + QByteArray::number(exitCode) + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    QWidget window;
    QProgressBar bar(&window);
    QtShell shell(&window, &bar);
    QStringList reported;
    shell.onOpenFailed = [&reported](const QString& p) { reported << p; };
    const QString target = bin.path();
    QCOMPARE(shell.openPath(target), began);
    qputenv("PATH", path);
    if (failed) {
        QTRY_COMPARE(reported, QStringList { target });
        return;
    }
    if (exitCode >= 0)
        QTRY_VERIFY(QFile::exists(ran));
    QTest::qWait(100); // an opener's end, had it failed, would be in by now
    QCOMPARE(reported, QStringList());
}

QTEST_MAIN(TstUiOpener)
#include "tst_ui_opener.moc"
