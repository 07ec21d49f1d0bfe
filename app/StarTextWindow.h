// The star-text window TFrmStarText: the text of a star or transformation mark clicked on the chart.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;

class TFrmStarText : public QDialog {
    Q_OBJECT
public:
    explicit TFrmStarText(QWidget* owner = nullptr);
    // The caption names the star or mark whose text it shows: "紫微解释 - 天机".
    void ShowName(const std::string& name);
    QPlainTextEdit* Memo1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
