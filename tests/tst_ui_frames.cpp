// The status texts, the list's row icons and the progress bar show what
// changed once a screen frame, on a frame timer the test ticks by hand.

#include "fakes.h"
#include "platform/ui/icons.h"
#include "platform/ui/qtfilelist.h"
#include "platform/ui/qtshell.h"
#include "platform/ui/qtstatusbar.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace qb;

namespace {

// One view on its own window, changed through its port. shown() reads the
// widget as it is, without a flush.
struct View {
    virtual ~View() = default;
    virtual QWidget* window() = 0;
    virtual QWidget* painted() = 0; // whose paints count
    virtual void change(int i) = 0;
    virtual QString shown() = 0;
    virtual QString expected(int i) = 0; // what change i shows
    virtual void read() = 0; // a reader of the widgets: the latest shows first
    test::FakeTimer frames; // the port's frames
};

struct StatusView : View {
    StatusView()
    {
        port.setWidths({ 150, 150, 30, 30, 30 }, 100);
        port.label(1); // shows the empty texts
    }
    QWidget* window() override { return &bar; }
    QWidget* painted() override { return label; }
    void change(int i) override { port.setText(1, expected(i)); }
    QString shown() override { return label->text(); }
    QString expected(int i) override { return QStringLiteral(u"%1 個目のファイル").arg(i + 1); }
    void read() override { port.label(1); }
    QStatusBar bar;
    QtStatusBar port { &bar, nullptr, &frames };
    QLabel* label = port.label(1);
};

struct ListView : View {
    ListView()
    {
        for (int id = 1; id <= 3; ++id)
            list.addRow(RowId(id), QString::number(id), RowIcon::Waiting, QString::number(id));
        list.flush();
    }
    static RowIcon iconOf(int i)
    {
        constexpr RowIcon cycle[] { RowIcon::Travelling, RowIcon::Stored, RowIcon::Failed, RowIcon::Waiting };
        return cycle[i % 4];
    }
    QWidget* window() override { return &widget; }
    QWidget* painted() override { return widget.viewport(); }
    void change(int i) override { list.setRowIcon(RowId(2), iconOf(i)); }
    // The key whose image the row draws.
    QString shown() override
    {
        const QImage drawn = widget.topLevelItem(1)->icon(0).pixmap(16, 16).toImage();
        for (int i = 0; i < 4; ++i)
            if (icons::image(expected(i)).pixmap(16, 16).toImage() == drawn)
                return expected(i);
        return QString();
    }
    QString expected(int i) override { return icons::keyOf(iconOf(i)); }
    void read() override { list.item(2); }
    QTreeWidget widget;
    QtFileList list { &widget, nullptr, &frames };
};

struct BarView : View {
    BarView()
    {
        shell.showProgress(0, 100);
        shell.flush();
    }
    QWidget* window() override { return &bar; }
    QWidget* painted() override { return &bar; }
    void change(int i) override
    {
        // The bar's reset between two values never shows.
        shell.setProgress(Stage::None);
        shell.showProgress(i + 1, 100);
    }
    QString shown() override { return QString::number(bar.value()); }
    QString expected(int i) override { return QString::number(i + 1); }
    void read() override { shell.flush(); }
    QProgressBar bar;
    QtShell shell { &bar, &bar, &frames };
};

std::unique_ptr<View> makeView(const QString& name)
{
    if (name == u"status")
        return std::make_unique<StatusView>();
    if (name == u"list")
        return std::make_unique<ListView>();
    return std::make_unique<BarView>();
}

class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(o, e);
    }
};

// Shows the window and lets its first paints pass.
bool showSettled(View& v)
{
    v.window()->resize(420, 120);
    v.window()->show();
    if (!QTest::qWaitForWindowExposed(v.window()))
        return false;
    QCoreApplication::processEvents();
    return true;
}

void viewRows()
{
    QTest::addColumn<QString>("view");
    for (const char* v : { "status", "list", "bar" })
        QTest::newRow(v) << QString::fromLatin1(v);
}

} // namespace

class TstUiFrames : public QObject {
    Q_OBJECT
private slots:
    void changesWithinAFrameShowOnce_data() { viewRows(); }
    void changesWithinAFrameShowOnce();
    void aReaderSeesTheLatestAtOnce_data() { viewRows(); }
    void aReaderSeesTheLatestAtOnce();
    void aWindowOffScreenRunsNoFrames_data();
    void aWindowOffScreenRunsNoFrames();
};

// Changes over many turns of the event loop within one frame: the widget
// keeps what it showed until the frame, which shows the last change with
// one paint and asks for no further frame.
void TstUiFrames::changesWithinAFrameShowOnce()
{
    QFETCH(QString, view);
    const std::unique_ptr<View> v = makeView(view);
    QVERIFY(showSettled(*v));
    const QString before = v->shown();
    PaintCount count(v->painted());
    constexpr int kChanges = 39; // the last is not what the view showed first
    for (int i = 0; i < kChanges; ++i) {
        v->change(i);
        QCoreApplication::processEvents();
    }
    test::FakeTimer& frames = v->frames;
    QCOMPARE(v->shown(), before);
    QCOMPARE(count.paints, 0);
    QVERIFY(frames.armed());

    frames.tickDue();
    QCOMPARE(v->shown(), v->expected(kChanges - 1));
    QTRY_COMPARE(count.paints, 1);
    QCoreApplication::processEvents();
    QCOMPARE(count.paints, 1);
    QVERIFY(!frames.armed());
}

// A test or a tooltip reading the widget gets the latest state, hidden window or not.
void TstUiFrames::aReaderSeesTheLatestAtOnce()
{
    QFETCH(QString, view);
    const std::unique_ptr<View> v = makeView(view);
    for (int i = 0; i < 5; ++i)
        v->change(i);
    v->read();
    QCOMPARE(v->shown(), v->expected(4));
}

void TstUiFrames::aWindowOffScreenRunsNoFrames_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("minimised");
    for (const char* v : { "status", "list", "bar" }) {
        QTest::addRow("%s hidden", v) << QString::fromLatin1(v) << false;
        QTest::addRow("%s minimised", v) << QString::fromLatin1(v) << true;
    }
}

// A hidden or minimised window's frame shows nothing and asks for no more
// frames however much changes; the window shows the last change as it comes back.
void TstUiFrames::aWindowOffScreenRunsNoFrames()
{
    QFETCH(QString, view);
    QFETCH(bool, minimised);
    const std::unique_ptr<View> v = makeView(view);
    test::FakeTimer& frames = v->frames;
    if (minimised) {
        QVERIFY(showSettled(*v));
        v->window()->showMinimized();
    }
    const QString before = v->shown();
    v->change(0);
    QVERIFY(frames.armed());
    frames.tickDue();
    QCOMPARE(v->shown(), before);
    for (int i = 1; i < 10; ++i)
        v->change(i);
    QVERIFY(!frames.armed());
    QCOMPARE(v->shown(), before);

    if (minimised)
        v->window()->showNormal();
    else
        v->window()->show();
    QCOMPARE(v->shown(), v->expected(9));
    QVERIFY(!frames.armed());
}

QTEST_MAIN(TstUiFrames)
#include "tst_ui_frames.moc"
