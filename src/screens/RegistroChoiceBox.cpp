#include "screens/RegistroChoiceBox.h"

#include "controls/TouchScrolling.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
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
    setCurrentIndex(-1);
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
    const qreal half = 5.0;
    QPainterPath arrow;
    arrow.moveTo(centre.x() - half, centre.y() - half / 2);
    arrow.lineTo(centre.x() + half, centre.y() - half / 2);
    arrow.lineTo(centre.x(), centre.y() + half / 2 + 1);
    arrow.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    painter.drawPath(arrow);
}
