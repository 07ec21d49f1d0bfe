// The category editor TFrmEditClass: every category with the number of its cases; reorder, add,
// delete (with its cases), rename and move the cases of one category into another. Case changes go
// to the database at once; the list is stored when the editor closes.
#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cases/StoreStamp.h"

class IFormScaler;
class MRecordBase;
class QListWidget;
class QPushButton;
class QWidget;

// Draws an item of the list as two columns, the name and its count ("12 案例"), the counts right-aligned
// under each other: the blanks of the item text line up only in a font whose Chinese characters are
// exactly two blanks wide, which the list's font is not.
class TClassCountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the item's count is drawn, right-aligned in the column all counts share.
    QRect CountRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The name (the text up to its first blank) and the count (the rest, trimmed) of an item text.
    static std::pair<QString, QString> Columns(const QString& itemText);

private:
    // The widest name and the widest count of the model's items, in the option's font.
    void measure(const QStyleOptionViewItem& option, const QAbstractItemModel* model, int* name, int* count) const;
};

class TFrmEditClass : public QDialog {
    Q_OBJECT
public:
    // Names ordered by their GBK bytes, as the old program's map ordered them.
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using ClassIndex = std::map<std::string, std::vector<int32_t>, NameLess>;

    TFrmEditClass(MRecordBase* store, QWidget* owner = nullptr, IFormScaler* scaler = nullptr);

    void FormShow();
    void Button1Click() { MoveItem(-1); }
    void Button2Click() { MoveItem(+1); }
    void Button3Click();
    void BtoDeleteClick();
    void BtoRenameClick();
    void BtoMoveClick();
    void Button6Click();
    void FormClose();

    void BuildIndex();
    void FillList();
    static std::string ItemText(const ClassIndex::value_type& entry);
    // The entry of the selected item and its name; end() when none is selected.
    ClassIndex::iterator SelectedEntry(std::string& name);
    void MoveItem(int delta);
    void SaveOrder();
    static bool SanitizeName(std::string& name, int limit);

    ClassIndex classIndex;
    uint8_t classesChanged = 0;
    // A change was refused because another instance had replaced the store file since the list was
    // read; the editor then closed without storing anything.
    bool storeReplaced = false;

    QListWidget* LstClass = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* BtoDelete = nullptr;
    QPushButton* BtoRename = nullptr;
    QPushButton* BtoMove = nullptr;
    QPushButton* Button6 = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Asks for a name and cleans it; false when cancelled or empty after the cleaning.
    bool AskName(const std::string& caption, const std::string& prompt, const std::string& preset, std::string& name);
    void SetItemText(int row, const std::string& name);
    int RowOf(const std::string& name) const;
    static std::string ItemName(const QString& text);
    // After a change refused as above: says why and closes.
    void CloseAsReplaced(const std::string& why);

    MRecordBase* store_;
    IFormScaler* scaler_;
    TStoreStamp readFrom_;  // the file the list's ids were read from
    std::unordered_map<int32_t, TCaseIdentity> readAs_;  // the case each id then was
    bool shown_ = false;
    bool closed_ = false;
};
