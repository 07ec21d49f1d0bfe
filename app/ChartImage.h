// The chart picture on the main window: shows the engine's canvas image at its own size, placed
// freely inside its scroll box.
#pragma once

#include <QWidget>

class QtImageCanvas;

class TChartImage : public QWidget {
    Q_OBJECT
public:
    explicit TChartImage(QWidget* parent = nullptr);

    void SetCanvas(QtImageCanvas* canvas);
    QtImageCanvas* Canvas() const { return canvas_; }
    // Takes the size of the canvas image and repaints (after every drawn view).
    void PictureChanged();
    // Paints the whole picture white, as a new case shows it.
    void Blank();
    bool IsBlank() const { return blank_ || !canvas_; }
    // A picture that no longer belongs to the panel (its cast was refused) shows greyed until the next
    // chart is drawn for a successful cast.
    void SetStale(bool stale);
    bool IsStale() const { return stale_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QtImageCanvas* canvas_ = nullptr;
    bool blank_ = false;
    bool stale_ = false;
};
