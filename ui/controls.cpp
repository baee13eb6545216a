/*
 * Gives the control models the behaviour that goes beyond plain setters. A click changes a check
 * box's or option button's state before the bound handler runs. The list models keep their
 * selection and per-row marks consistent with their rows. ItemList keeps the selected index inside
 * the row range, ComboBox copies the selected row into its edit text, and ListBox and ListView
 * keep one mark per row, with new and replaced rows unmarked.
 */
#include "ui/controls.h"

#include "text/cp1252.h"

#include <algorithm>

namespace obrinex {

// Keeps a pointer to the layout row, so that row must outlive the control. The caption is written
// in UTF-8 and goes through cp1252, which aborts the program on a caption that Windows-1252 cannot
// hold.
Control::Control(const ControlSpec& layout)
    : layout_(&layout), name_(layout.name), caption_(cp1252(layout.caption)), visible_(layout.visible),
      enabled_(layout.enabled), left_(layout.left), top_(layout.top), width_(layout.width),
      height_(layout.height) {}

void Control::setBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void Control::click() {
    if (onClick) {
        onClick();
    }
}

// Toggles first, so the handler already reads the new state.
void CheckBox::click() {
    checked_ = !checked_;
    Control::click();
}

RadioButton::RadioButton(const ControlSpec& layout, std::vector<RadioButton*>* group)
    : Control(layout), checked_(layout.checked), group_(group) {}

void RadioButton::setChecked(bool checked) {
    if (checked == checked_) {
        return;
    }
    checked_ = checked;
    if (!checked) {
        return;
    }
    // Siblings are cleared through the field directly, so only this button's handler runs.
    // Unchecking clears nothing else, so a group can end with no button checked.
    for (RadioButton* sibling : *group_) {
        if (sibling != this) {
            sibling->checked_ = false;
        }
    }
    // Calls the base explicitly: a plain click() would resolve to RadioButton::click and come back
    // into setChecked.
    Control::click();
}

// With three rows, an index of 3 or -5 becomes -1, meaning no row is selected.
void ItemList::setItemIndex(int index) {
    itemIndex_ = (index >= 0 && index < count()) ? index : -1;
}

void ItemList::clear() {
    items_.clear();
    itemIndex_ = -1;
}

void ItemList::add(const std::string& item) {
    items_.push_back(item);
}

// With two rows, index 2 appends a third row and index 3 does nothing. The selected index is left
// as it was.
void ItemList::replace(int index, const std::string& item) {
    if (index < 0 || index > count()) {
        return;
    }
    if (index == count()) {
        items_.push_back(item);
        return;
    }
    items_[static_cast<std::size_t>(index)] = item;
}

// An out-of-range index clears the selection but keeps the edit text.
void ComboBox::setItemIndex(int index) {
    ItemList::setItemIndex(index);
    if (itemIndex_ >= 0) {
        setText(items_[static_cast<std::size_t>(itemIndex_)]);
    }
}

void ComboBox::clear() {
    ItemList::clear();
    setText("");
}

void ComboBox::replace(int index, const std::string& item) {
    // Removing the selected row drops the selection, as the system's list does.
    if (index == itemIndex_) {
        itemIndex_ = -1;
    }
    ItemList::replace(index, item);
}

bool ListBox::marked(int index) const {
    return index >= 0 && index < static_cast<int>(marks_.size()) && marks_[static_cast<std::size_t>(index)];
}

void ListBox::setMarked(int index, bool marked) {
    if (index >= 0 && index < static_cast<int>(marks_.size())) {
        marks_[static_cast<std::size_t>(index)] = marked;
    }
}

std::vector<int> ListBox::markedRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        if (marks_[i]) {
            rows.push_back(static_cast<int>(i));
        }
    }
    return rows;
}

void ListBox::clear() {
    ItemList::clear();
    marks_.clear();
}

void ListBox::add(const std::string& item) {
    ItemList::add(item);
    marks_.push_back(false);
}

// The range is checked here as well, so a rejected index never reaches the mark write below. The
// resize adds one unmarked entry when the base appended a row.
void ListBox::replace(int index, const std::string& item) {
    if (index < 0 || index > count()) {
        return;
    }
    ItemList::replace(index, item);
    marks_.resize(items_.size(), false);
    // A replaced row comes back unmarked.
    marks_[static_cast<std::size_t>(index)] = false;
}

void ListView::setRows(std::vector<ListViewRow> rows) {
    rows_ = std::move(rows);
    marks_.assign(rows_.size(), false);
}

// Also checks the size of marks_, because rows added through the mutable rows() have no mark yet.
bool ListView::marked(int index) const {
    return index >= 0 && index < count() && index < static_cast<int>(marks_.size()) &&
           marks_[static_cast<std::size_t>(index)];
}

// Brings marks_ up to the row count before writing, so rows added through rows() start unmarked.
void ListView::setMarked(int index, bool marked) {
    if (index < 0 || index >= count()) {
        return;
    }
    marks_.resize(rows_.size(), false);
    marks_[static_cast<std::size_t>(index)] = marked;
}

std::vector<int> ListView::markedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < count(); ++i) {
        if (marked(i)) {
            rows.push_back(i);
        }
    }
    return rows;
}

// An index past the end is ignored rather than appended.
void Memo::setLine(int index, const std::string& line) {
    if (index >= 0 && index < static_cast<int>(lines_.size())) {
        lines_[static_cast<std::size_t>(index)] = line;
    }
}

} // namespace obrinex
