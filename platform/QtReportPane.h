// ReportPane over a QTextEdit. Inside a batch the lines go into a document of the pane's own, which the
// edit is given at the end: the shown document is laid out once, not after every line. The pane owns
// the documents it builds (the edit owns none of them) and deletes each once the edit shows another.
#pragma once

#include <QPointer>
#include <QTextEdit>
#include <memory>

#include "platform/ReportPane.h"

class QTextDocument;

class QtReportPane : public ReportPane {
public:
    explicit QtReportPane(QTextEdit* edit);
    ~QtReportPane() override;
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
    void beginBatch() override;
    void endBatch() override;

private:
    // The document written to: the shown one, or in a batch the one being built (made on first use
    // from the shown one, so it starts with the same settings and text).
    QTextDocument* target();
    const QTextDocument* target() const;
    // Lines.Add at the end of the document, in the current attributes and paragraph.
    void writeLine(QTextDocument* doc, const std::string& s);

    QPointer<QTextEdit> edit_;  // an edit deleted first leaves the pane only its documents to delete
    PaneAttributes cur_;
    ParaAlign align_ = ParaAlign::Left;
    int indent_ = 0;
    bool batching_ = false;
    std::unique_ptr<QTextDocument> built_;
    std::unique_ptr<QTextDocument> shown_;  // the last one built, while the edit may still show it
    // The caret the shown document gets with the built one: where writing line by line leaves it.
    int caretPos_ = 0, caretAnchor_ = 0;
};
