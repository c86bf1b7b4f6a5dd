// The tools through the real main window: the link-file dialogs, the history
// commands and the numbered-URL dialog.

#include "base/vocab.h"
#include "mainwindowfixture.h"
#include "platform/ui/qttreeview.h"
#include "tools/linkfile.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace qb;
using test::defaultIni;
using test::Fixture;

namespace {

// Runs act on the next modal window once it is up (message boxes and file
// dialogs run their own event loop). A file dialog still reading its folder
// can drop the name it was given and ignore the accept, so act runs again on
// the same window until it closes; one that never does is rejected, and the
// test fails on what it then finds instead of hanging.
void onNextModal(std::function<void(QWidget*)> act)
{
    constexpr int kMaxTries = 500;
    // The application owns it: a test may end while it still waits.
    auto* t = new QTimer(qApp);
    t->setInterval(10);
    auto target = std::make_shared<QPointer<QWidget>>();
    auto tries = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, act, target, tries] {
        QWidget* m = QApplication::activeModalWidget();
        if (*tries > 0 && (!*target || !(*target)->isVisible() || m != *target)) {
            t->stop();
            t->deleteLater();
            return;
        }
        if (!m)
            return;
        *target = m;
        if (++*tries > kMaxTries) {
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            return;
        }
        act(m);
    });
    t->start();
}

// Names the file as a person types it. selectFile() leaves the name box
// alone while the box has the focus, which it has once the dialog is active.
void chooseFile(QFileDialog* d, const QString& name)
{
    d->selectFile(name);
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    if (edit->text().isEmpty())
        edit->setText(name);
}

void pressOk(QWidget* w)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    QVERIFY(box);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == u"OK")
            b->click();
}

QString iniText(const Fixture& f)
{
    QFile ini(f.dir.filePath(settings::kFileName));
    return ini.open(QIODevice::ReadOnly) ? QString::fromLatin1(ini.readAll()) : QString();
}

} // namespace

class TstUiTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void saveAsAndOpenThroughTheDialogs()
    {
        Fixture f(defaultIni());
        Shared& s = f.w->state();
        s.table.count = 3;
        s.table.links = { { "http://h/", u"表紙"_qs, 1, 2, 0 }, { "http://h/a/", "A", 0, 0, 0 },
            { "http://h/x.jpg", "", 0, 0, 0 }, {} };
        f.w->treePort().addNode(0, u"表紙"_qs, NodeIcon::OpenScanned);
        f.w->treePort().addNode(1, "A", NodeIcon::Found);
        s.str.treeFolder = f.dir.path() + u'/';

        QString shownFolder;
        QStringList shownFilters;
        QString suffix;
        onNextModal([&](QWidget* m) {
            auto* d = qobject_cast<QFileDialog*>(m);
            QVERIFY(d);
            shownFolder = d->directory().absolutePath();
            shownFilters = d->nameFilters();
            suffix = d->defaultSuffix();
            chooseFile(d, QStringLiteral("site"));
            static_cast<QDialog*>(d)->accept(); // as the dialog's own button does
        });
        f.w->runCommand(Command::FileAdd);
        QCOMPARE(shownFolder, QDir(f.dir.path()).absolutePath());
        QCOMPARE(shownFilters, tools::linkFileFilters());
        QCOMPARE(suffix, QStringLiteral("nod"));
        const QString path = f.dir.filePath("site.nod");
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(f.w->windowTitle(), QStringLiteral(u"クイルバロウ - site.nod"));
        QCOMPARE(f.panel(panel::Message), tools::kSaved);
        // The folder is remembered for the dialogs and in the settings file.
        QCOMPARE(s.str.treeFolder, f.dir.path() + u'/');
        QVERIFY(iniText(f).contains(QStringLiteral("savTree=") + f.dir.path() + u'/'));

        // Open it again, choosing "すべてのファイル (*.*)" on the way, which
        // here must show names without a dot too.
        f.w->treePort().clear();
        s.table.count = 0;
        QStringList allFilter;
        onNextModal([&](QWidget* m) {
            auto* d = qobject_cast<QFileDialog*>(m);
            QVERIFY(d);
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            // Once: choosing the filter again would reload the folder and drop the name anew.
            if (types->currentIndex() != 1) {
                types->setCurrentIndex(1);
                emit types->activated(1);
                emit types->textActivated(types->itemText(1));
            }
            allFilter = d->findChild<QFileSystemModel*>()->nameFilters();
            chooseFile(d, path);
            static_cast<QDialog*>(d)->accept(); // as the dialog's own button does
        });
        f.w->runCommand(Command::FileOpen);
        QCOMPARE(allFilter, QStringList { "*" });
        QCOMPARE(f.panel(panel::Message), tools::kShown);
        QCOMPARE(f.child<QComboBox>("cmbURL")->currentText(), QStringLiteral("http://h/"));
        auto* tree = f.child<QTreeWidget>("treView");
        QTRY_COMPARE(tree->topLevelItemCount(), 1); // the view adds its rows in batches
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral(u"表紙"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("A"));
        QVERIFY(f.w->commands().isEnabled(Command::FileSave));
    }

    void historyShowsAtOnce()
    {
        Fixture f(defaultIni({ "http://a/" }));
        auto* box = f.child<QComboBox>("cmbURL");
        QCOMPARE(box->count(), 1);
        box->setEditText(QStringLiteral("https://b/"));
        onNextModal(pressOk);
        f.w->runCommand(Command::ViewAdd);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(1), QStringLiteral("https://b/"));
        QCOMPARE(box->currentText(), QStringLiteral("https://b/"));
        QVERIFY(iniText(f).endsWith(QStringLiteral("http://a/\r\nhttps://b/\r\n")));

        box->setEditText(QStringLiteral("http://a/"));
        onNextModal(pressOk);
        f.w->runCommand(Command::ViewDelete);
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), QStringLiteral("https://b/"));
        QCOMPARE(box->currentText(), QString());
    }

    void numberedUrlDialog()
    {
        Fixture f(defaultIni());
        f.w->runCommand(Command::ToolRenban);
        QPointer<QDialog> d = f.w->findChild<QDialog*>(QStringLiteral("frmRenban"));
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QVERIFY(!d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral(u"連番指定"));
        f.w->runCommand(Command::ToolRenban); // raises the open one
        QCOMPARE(f.w->findChildren<QDialog*>(QStringLiteral("frmRenban")).size(), 1);

        auto* txtMin = d->findChild<QLineEdit*>(QStringLiteral("txtMin"));
        auto* txtMax = d->findChild<QLineEdit*>(QStringLiteral("txtMax"));
        auto* minUp
            = d->findChild<QWidget*>(QStringLiteral("updMin"))->findChild<QToolButton*>(QStringLiteral("up"));
        auto* minDown = d->findChild<QWidget*>(QStringLiteral("updMin"))
                            ->findChild<QToolButton*>(QStringLiteral("down"));
        QVERIFY(txtMin && txtMax && minUp && minDown);
        QCOMPARE(txtMin->text(), QString());
        minDown->click(); // already at 0
        QCOMPARE(txtMin->text(), QString());
        for (int i = 0; i < 3; ++i)
            minUp->click();
        minDown->click();
        QCOMPARE(txtMin->text(), QStringLiteral("2"));
        txtMax->setText(QStringLiteral("4"));

        // A refused sample keeps the dialog open.
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("btnOK"));
        QVERIFY(ok->isDefault());
        QString said;
        onNextModal([&said](QWidget* m) {
            said = qobject_cast<QMessageBox*>(m)->text();
            pressOk(m);
        });
        ok->click();
        QCOMPARE(said, QStringLiteral(u"URLを入力してください。"));
        QVERIFY(d && d->isVisible());

        d->findChild<QLineEdit*>(QStringLiteral("txtURL"))->setText(QStringLiteral("http://h/p/a01.GIF"));
        ok->click();
        QTRY_VERIFY(!d);
        auto* list = f.child<QTreeWidget>("lstView");
        QTRY_COMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("02"));
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("http://h/p/a04.GIF"));
        QCOMPARE(f.child<QComboBox>("cmbType")->currentText(), QStringLiteral("gif"));
        QVERIFY(f.w->commands().isEnabled(Command::FileBegin));
    }

    // The version box's notice lines, one after kana and two after kanji,
    // stand indented alike.
    void versionNoticeIndentedAlike()
    {
        Fixture f(defaultIni());
        QList<int> indents;
        onNextModal([&indents](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            QVERIFY(box);
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            const QFontMetrics fm = label->fontMetrics();
            const QStringList lines = label->text().split(u'\n');
            for (const QString& line : lines.mid(2))
                indents << fm.horizontalAdvance(line) - fm.horizontalAdvance(line.trimmed());
            box->buttons().value(0)->click();
        });
        f.w->runCommand(Command::HelpVersion);
        QTRY_COMPARE(indents.size(), 3);
        QVERIFY(indents[0] > 0);
        QCOMPARE(indents[1], indents[0]);
        QCOMPARE(indents[2], indents[0]);
    }
};

QTEST_MAIN(TstUiTools)
#include "tst_ui_tools.moc"
