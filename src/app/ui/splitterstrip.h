#pragma once

#include <QWidget>

namespace qb {

// The splitter's hit strip: invisible, with the west-east sizing pointer.
// It reports the press, every move while pressed (x relative to the strip, in
// pixels) and the release.
class SplitterStrip : public QWidget {
    Q_OBJECT
public:
    explicit SplitterStrip(QWidget* parent = nullptr);

    bool isMoving() const { return moving_; }

signals:
    void pressed();
    void moved(int x);
    void released();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool moving_ = false;
};

} // namespace qb
