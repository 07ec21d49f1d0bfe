// The star-text window TFrmStarText: the text of a star or transformation mark clicked on the chart.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class TFrmStarText : public QDialog {
    Q_OBJECT
public:
    explicit TFrmStarText(QWidget* owner = nullptr);
    QPlainTextEdit* Memo1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
