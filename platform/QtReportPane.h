// ReportPane over a QTextEdit.
#pragma once

#include "platform/ReportPane.h"

class QTextEdit;

class QtReportPane : public ReportPane {
public:
    explicit QtReportPane(QTextEdit* edit) : edit_(edit) {}
    QTextEdit* edit() const { return edit_; }

    void clear() override;
    int fontSize() const override;
    void setDefaultAttributes(const PaneAttributes& a) override;
    PaneAttributes insertAttributes() const override { return cur_; }
    void setInsertAttributes(const PaneAttributes& a) override { cur_ = a; }
    void setParagraph(ParaAlign align, int firstIndentPt) override;
    void addLine(const std::string& s) override;
    std::vector<std::string> lines() const override;
    void setCaret(int pos) override;

private:
    QTextEdit* edit_;
    PaneAttributes cur_;
    ParaAlign align_ = ParaAlign::Left;
    int indent_ = 0;
};
