// The rich-text pane the engine and the report writers write into: a model of the old rich edit's
// Lines.Add with insertion attributes that stay until changed. Qt adapter in QtReportPane.h; the
// recording pane below serves the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ParaAlign { Left, Center, Right };

struct PaneAttributes {
    std::string fontName = "宋体";
    int size = 10;          // points
    uint32_t color = 0;     // 0x00BBGGRR
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class ReportPane {
public:
    virtual ~ReportPane() = default;

    virtual void clear() = 0;
    // The pane's own font size (Font.Size), the base of the report's sizes.
    virtual int fontSize() const = 0;
    // Default attributes of the whole pane; also become the insertion attributes.
    virtual void setDefaultAttributes(const PaneAttributes& a) = 0;
    // Insertion attributes for the lines that follow (not set back after a heading).
    virtual PaneAttributes insertAttributes() const = 0;
    virtual void setInsertAttributes(const PaneAttributes& a) = 0;
    // Paragraph of the lines that follow; first-line indent in points.
    virtual void setParagraph(ParaAlign align, int firstIndentPt) = 0;
    // Lines.Add: each "\r\n" (or "\n") starts a new paragraph, so "a\r\n" adds "a" and an empty line.
    virtual void addLine(const std::string& s) = 0;
    virtual std::vector<std::string> lines() const = 0;
    // Lines joined with "\r\n".
    virtual std::string text() const;
    virtual void setCaret(int pos) = 0;

    // What is written between beginBatch and endBatch may be built apart and shown once, at endBatch;
    // the pane then holds what writing it line by line would have left. Batches do not nest.
    virtual void beginBatch() {}
    virtual void endBatch() {}
    // A batch for a scope; a null pane is allowed.
    class Batch {
    public:
        explicit Batch(ReportPane* pane) : pane_(pane) {
            if (pane_) pane_->beginBatch();
        }
        ~Batch() {
            if (pane_) pane_->endBatch();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ReportPane* pane_;
    };

    // Shorthands used by the report writers.
    void setInsertColor(uint32_t bgr) {
        PaneAttributes a = insertAttributes();
        a.color = bgr;
        setInsertAttributes(a);
    }
    void setInsertBold(bool bold) {
        PaneAttributes a = insertAttributes();
        a.bold = bold;
        setInsertAttributes(a);
    }
};

// Keeps every line with the attributes and paragraph it was added with.
class RecordingReportPane : public ReportPane {
public:
    struct Line {
        std::string text;
        PaneAttributes attr;
        ParaAlign align = ParaAlign::Left;
        int firstIndentPt = 0;
    };

    explicit RecordingReportPane(int fontSize = 10) : fontSize_(fontSize) { def_.size = fontSize; cur_ = def_; }

    void clear() override { rows.clear(); }
    int fontSize() const override { return fontSize_; }
    void setDefaultAttributes(const PaneAttributes& a) override { def_ = a; cur_ = a; }
    PaneAttributes insertAttributes() const override { return cur_; }
    void setInsertAttributes(const PaneAttributes& a) override { cur_ = a; }
    void setParagraph(ParaAlign align, int firstIndentPt) override { align_ = align; indent_ = firstIndentPt; }
    void addLine(const std::string& s) override;
    std::vector<std::string> lines() const override;
    void setCaret(int pos) override { caret = pos; }

    std::vector<Line> rows;
    int caret = 0;

private:
    int fontSize_;
    PaneAttributes def_, cur_;
    ParaAlign align_ = ParaAlign::Left;
    int indent_ = 0;
};

// Splits text at "\r\n" or "\n" into the paragraphs Lines.Add would make.
std::vector<std::string> splitPaneLines(const std::string& s);
