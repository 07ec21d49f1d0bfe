// A pair of arrow buttons with a position kept aside, as the old up-down control had: a click first
// asks whether the position may change (the handler can refuse), then reports the click.
#pragma once

#include <QWidget>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    enum Direction { None, Up, Down };

    explicit TUpDown(QWidget* parent = nullptr);

    void setRange(int min, int max);
    int min() const { return min_; }
    int max() const { return max_; }
    int position() const { return position_; }
    void setPosition(int p);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    // Presses an arrow as a click would.
    void click(Direction dir);

signals:
    // Before the position changes; clear allow to keep it.
    void changing(bool& allow, int newValue, TUpDown::Direction dir);
    void clicked(TUpDown::Direction dir);

private:
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0, max_ = 100, position_ = 0;
};
