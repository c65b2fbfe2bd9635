/*
 * Returns one style sheet for all the edit boxes and drop-down lists of the registration screen.
 */
#include "screens/RegistroStyle.h"

QString RegistroInputStyle()
{
    // On focus the border grows by a pixel and the padding shrinks by one, so the text keeps its
    // place; "combobox-popup: 0" gives a scrolling list that honours maxVisibleItems; the
    // down-arrow is emptied because RegistroChoiceBox paints its own.
    return QStringLiteral(R"(
QLineEdit, QComboBox {
    background: #FFFFFF;
    color: #1A2B4C;
    border: 1px solid #000000;
    border-radius: 6px;
    padding: 0 8px;
    selection-background-color: #4064A2;
    selection-color: #FFFFFF;
}
QComboBox {
    combobox-popup: 0;
}
QLineEdit:focus, QComboBox:focus {
    border: 2px solid #000000;
    padding: 0 7px;
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 28px;
    background: #FBFBFB;
    border: none;
    border-left: 1px solid #000000;
    border-top-right-radius: 5px;
    border-bottom-right-radius: 5px;
}
QComboBox::down-arrow {
    image: none;
    width: 0;
    height: 0;
}
QComboBox QAbstractItemView {
    background: #FFFFFF;
    color: #1A2B4C;
    border: 1px solid #000000;
    outline: 0;
    selection-background-color: #DCE6F2;
    selection-color: #1A2B4C;
}
QComboBox QAbstractItemView::item {
    min-height: 16px;
    max-height: 16px;
    padding: 2px 8px;
}
)");
}
