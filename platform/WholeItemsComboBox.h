// A drop-down list whose open list shows every item whole: the list is as wide as its widest item
// (and its scroll bar) even where the box itself is narrow, and stays on the screen.
#pragma once

#include <QComboBox>

class WholeItemsComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    // Width the open list needs for its widest item, its scroll bar and its frame.
    int PopupWidthNeeded() const;
};
