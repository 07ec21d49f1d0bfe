// The category editor TFrmEditClass: every category with the number of its cases; reorder, add,
// delete (with its cases), rename and move the cases of one category into another. Case changes go
// to the database at once; the list is stored when the editor closes.
#pragma once

#include <QDialog>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cases/StoreStamp.h"

class MRecordBase;
class QListWidget;
class QPushButton;
class QWidget;

class TFrmEditClass : public QDialog {
    Q_OBJECT
public:
    // Names ordered by their GBK bytes, as the old program's map ordered them.
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using ClassIndex = std::map<std::string, std::vector<int32_t>, NameLess>;

    TFrmEditClass(MRecordBase* store, QWidget* owner = nullptr);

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
    // After a change refused as above: says so and closes.
    void CloseAsReplaced();

    MRecordBase* store_;
    TStoreStamp readFrom_;  // the file the list's ids were read from
    bool shown_ = false;
    bool closed_ = false;
};
