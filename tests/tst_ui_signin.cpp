// "認証": the window asks for a user name and a password in a dialog of its
// own, modal to the program, and hands back what was typed, or nothing.

#include "app/ui/mainwindow.h"
#include "crawler/walkpoint.h"
#include "mainwindowfixture.h"
#include "platform/netstack.h"
#include "platform/ui/qtcredentialsprompt.h"
#include "testserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qb;

class TstUiSignIn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void asks_data();
    void asks();
    void goneUnanswered();
    void windowAnswersForTheStack();
    void typedUrlSignsIn();
};

void TstUiSignIn::asks_data()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answered");
    QTest::newRow("server, OK") << false << "btnOK" << true;
    QTest::newRow("server, cancel") << false << "btnCancel" << false;
    QTest::newRow("proxy, OK") << true << "btnOK" << true;
}

void TstUiSignIn::asks()
{
    QFETCH(bool, proxy);
    QFETCH(QString, button);
    QFETCH(bool, answered);
    QWidget parent;
    parent.show();
    QtCredentialsPrompt prompt(&parent);
    std::optional<std::optional<Credentials>> got;
    prompt.ask({ proxy, u"site.example"_qs, 8080, u"Members"_qs },
        [&got](const std::optional<Credentials>& c) { got = c; });
    QVERIFY(!got); // the dialog is open: no answer yet
    auto* d = parent.findChild<QDialog*>(u"frmSignIn"_qs);
    QVERIFY(d);
    QVERIFY(d->isVisible());
    QCOMPARE(d->windowTitle(), u"認証"_qs);
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    const QString question = d->findChild<QLabel*>(u"lblQuestion"_qs)->text();
    QVERIFY(question.contains(u"site.example:8080"_qs));
    QVERIFY(question.contains(u"Members"_qs));
    QCOMPARE(question.contains(u"プロキシ"_qs), proxy);
    auto* password = d->findChild<QLineEdit*>(u"txtPassword"_qs);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(d->findChild<QLineEdit*>(u"txtUser"_qs), u"user"_qs);
    QTest::keyClicks(password, u"pa ss"_qs);
    QTest::mouseClick(d->findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY(got);
    QCOMPARE(got->has_value(), answered);
    if (answered)
        QCOMPARE(**got, (Credentials { u"user"_qs, u"pa ss"_qs }));
    QTRY_VERIFY(!parent.findChild<QDialog*>(u"frmSignIn"_qs)); // gone, with what was typed
}

// A dialog that goes with its window, unanswered, still answers: none.
void TstUiSignIn::goneUnanswered()
{
    auto parent = std::make_unique<QWidget>();
    auto* prompt = new QtCredentialsPrompt(parent.get()); // a child: goes with it
    int answers = 0;
    prompt->ask({ false, u"site.example"_qs, 80, u"R"_qs }, [&answers](const std::optional<Credentials>& c) {
        QVERIFY(!c);
        ++answers;
    });
    parent.reset();
    QCOMPARE(answers, 1);
}

// The window puts its prompt on the program's stack, and takes it away when it goes.
void TstUiSignIn::windowAnswersForTheStack()
{
    {
        test::Fixture f;
        QVERIFY(NetStack::shared().credentialsPrompt());
    }
    QVERIFY(!NetStack::shared().credentialsPrompt());
}

// A URL typed with "user:pass@": the box keeps it without them, and they
// answer the host's 401 (no dialog opens).
void TstUiSignIn::typedUrlSignsIn()
{
    test::TestServer server;
    QVERIFY(server.listen());
    server.route("/s/index.html", [](const QByteArray& head) {
        if (head.contains("\r\nAuthorization: Basic " + QByteArray("u:p w").toBase64() + "\r\n"))
            return test::TestServer::ok("<a href=\"a.jpg\">a</a>");
        return test::TestServer::status(401, "no", "WWW-Authenticate: Basic realm=\"R\"");
    });
    test::Fixture f;
    auto* box = f.child<QComboBox>("cmbURL");
    QVERIFY(box && box->lineEdit());
    box->setFocus();
    box->lineEdit()->clear();
    const QString plain = server.url(u"/s/index.html"_qs);
    QTest::keyClicks(box->lineEdit(), QString(plain).replace(u"://"_qs, u"://u:p%20w@"_qs));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(server.hits("/s/index.html"), 2);
    QTRY_VERIFY(!crawler::walkPoint(f.w->house().crawler).startRead);
    QCOMPARE(box->currentText(), plain);
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(f.w->findChild<QTreeWidget*>(u"lstView"_qs)->topLevelItemCount(), 1);
}

QTEST_MAIN(TstUiSignIn)
#include "tst_ui_signin.moc"
