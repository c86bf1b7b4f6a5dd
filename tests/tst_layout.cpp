/*
 * Checks the window's layout arithmetic with fixed numbers and no window. A drag runs through
 * dragBarLeft and its result goes straight into arrange, so one data row pins both the bar and the
 * panes that follow from it. Other tests call arrange directly, to see that the pane sizes add up
 * and which results stay unset when there is no room. Each test builds its input from constants,
 * so they can run in any order.
 */
#include "app/layout.h"

#include <QTest>

using namespace qb::layout;

class TstLayout : public QObject {
    Q_OBJECT
private slots:
    void dragThenRelease_data();
    void dragThenRelease();
    void listAndTreeShareTheWidth_data();
    void listAndTreeShareTheWidth();
    void narrowWindowSnaps();
    void failedStepKeepsTheRest();
    void dragBarAtPress();
};

namespace {
const Frame kWindow { 10500, 6000, 300, 0 };
}

// The drag bar follows the mouse between the two 500 margins; the release
// lays out at the bar, but never with a tree under 1500.
void TstLayout::dragThenRelease_data()
{
    // mouseX is an offset from the splitter's left edge at 3960, so 1200 - 3960 puts the bar at
    // 1200.
    QTest::addColumn<int>("mouseX");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("tree");
    QTest::newRow("past the left edge") << -5000 << 500 << 1500;
    QTest::newRow("at the left margin") << 500 - 3960 << 500 << 1500;
    QTest::newRow("inside the minimum") << 1200 - 3960 << 1200 << 1500;
    QTest::newRow("at the minimum") << 1500 - 3960 << 1500 << 1500;
    QTest::newRow("free") << 6000 - 3960 << 6000 << 6000;
    QTest::newRow("at the right margin") << 10000 - 3960 << 10000 << 10000;
    QTest::newRow("past the right edge") << 20000 << 10000 << 10000;
}

void TstLayout::dragThenRelease()
{
    QFETCH(int, mouseX);
    QFETCH(int, bar);
    QFETCH(int, tree);
    const int left = dragBarLeft(3960, mouseX, kWindow.windowWidth);
    QCOMPARE(left, bar);
    const Arrangement a = arrange(left, kWindow);
    QCOMPARE(a.treeWidth, tree);
    QCOMPARE(a.splitterLeft, tree);
    QCOMPARE(a.listLeft, tree + 40);
}

void TstLayout::listAndTreeShareTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("splitter");
    QTest::newRow("default window") << 10500 << 3960;
    QTest::newRow("narrowest window") << 3000 << 1500;
    QTest::newRow("splitter clamped") << 5000 << 200;
    QTest::newRow("wide window") << 30000 << 12345;
    // 1640 - 140 - 1500 leaves exactly 0, which still counts as a size.
    QTest::newRow("list of width 0") << 1640 << 1500;
}

void TstLayout::listAndTreeShareTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, splitter);
    const Arrangement a = arrange(splitter, { width, 5000, 300, 0 });
    QVERIFY(a.listWidth.has_value());
    QCOMPARE(*a.listWidth + a.treeWidth, width - 140);
    QCOMPARE(a.treeHeight, 5000 - 300 - 80);
    QCOMPARE(a.listHeight, a.treeHeight);
    QCOMPARE(a.splitterHeight, a.treeHeight);
}

void TstLayout::narrowWindowSnaps()
{
    QCOMPARE(windowWidthFor(2999), 3000);
    QCOMPARE(windowWidthFor(-100), 3000);
    QCOMPARE(windowWidthFor(3000), 3000);
    QCOMPARE(windowWidthFor(3001), 3001);
}

// A step that would give a negative size ends the layout: what it and the
// later steps set stays as it was.
void TstLayout::failedStepKeepsTheRest()
{
    // The list would get 2100 - 140 - 2000 = -40, after the tree width and the list's left edge
    // are already set.
    const Arrangement tooNarrow = arrange(2000, { 2100, 5000, 300, 0 });
    QCOMPARE(tooNarrow.treeWidth, 2000);
    QCOMPARE(tooNarrow.listLeft, 2040);
    QVERIFY(!tooNarrow.listWidth && !tooNarrow.listTop && !tooNarrow.treeHeight && !tooNarrow.splitterHeight);

    // Here the width fits, but the height 300 - 300 - 80 is -80.
    const Arrangement tooLow = arrange(2000, { 10500, 300, 300, 0 });
    QCOMPARE(tooLow.listWidth, 10500 - 2140);
    QVERIFY(!tooLow.treeHeight && !tooLow.listHeight && !tooLow.splitterTop && !tooLow.splitterHeight);
}

void TstLayout::dragBarAtPress()
{
    // Unqualified, the name would find this test method instead of the layout function.
    const Rect bar = qb::layout::dragBarAtPress({ 3960, 360, 135, 5025 });
    QCOMPARE(bar.left, 3960);
    QCOMPARE(bar.top, 360);
    // Half of 135, with the remainder dropped.
    QCOMPARE(bar.width, 67);
    QCOMPARE(bar.height, 5005);
}

QTEST_GUILESS_MAIN(TstLayout)
#include "tst_layout.moc"
