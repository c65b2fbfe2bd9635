/*
 * A choice-only combo box whose list is a QListView with a styled delegate and touch scrolling.
 * Opening widens the popup to its longest entry and keeps it on the screen. Painting draws a
 * triangle over the arrow button after the style's own look.
 */
#include "screens/RegistroChoiceBox.h"

#include "controls/TouchScrolling.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

RegistroChoiceBox::RegistroChoiceBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(14);
    // The style sheet's item height applies only with a styled delegate.
    auto* list = new QListView(this);
    setView(list);
    setItemDelegate(new QStyledItemDelegate(this));
    EnableTouchScrolling(list);
}

void RegistroChoiceBox::setEntries(const QStringList& entries)
{
    clear();
    addItems(entries);
    // addItems into an empty box selects the first entry; -1 leaves the box blank until the
    // visitor chooses.
    setCurrentIndex(-1);
}

void RegistroChoiceBox::showPopup()
{
    QComboBox::showPopup();
    // Only a popup that is a window of its own is widened.
    QWidget* popup = view()->window();
    // Width of the widest entry, plus the scroll bar, both frame edges and 8 pixels spare: 180 +
    // 12 + 2 + 8 gives 202.
    const int wanted = view()->sizeHintForColumn(0) +
                       view()->verticalScrollBar()->sizeHint().width() + 2 * view()->frameWidth() +
                       8;
    if (popup == this || popup->width() >= wanted)
        return;
    QRect area = popup->geometry();
    area.setWidth(wanted);
    // Kept on the screen: a box near its right edge opens toward the left.
    if (const QScreen* shown = popup->screen()) {
        const QRect screen = shown->availableGeometry();
        if (area.right() > screen.right())
            area.moveRight(screen.right());
        if (area.left() < screen.left())
            area.moveLeft(screen.left());
    }
    popup->setGeometry(area);
}

QStringList RegistroChoiceBox::entries() const
{
    QStringList result;
    result.reserve(count());
    for (int i = 0; i < count(); ++i)
        result.append(itemText(i));
    return result;
}

void RegistroChoiceBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect button =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    if (button.isEmpty())
        return;
    const QPointF centre = QRectF(button).center();
    // The triangle is 10 pixels wide and 6 high: its top edge is 2.5 above the centre and its
    // point 3.5 below.
    const qreal half = 5.0;
    QPainterPath arrow;
    arrow.moveTo(centre.x() - half, centre.y() - half / 2);
    arrow.lineTo(centre.x() + half, centre.y() - half / 2);
    arrow.lineTo(centre.x(), centre.y() + half / 2 + 1);
    arrow.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Grey marks a disabled box.
    painter.setBrush(isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    painter.drawPath(arrow);
}
