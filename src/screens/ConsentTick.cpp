#include "screens/ConsentTick.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

ConsentTick::ConsentTick(const QString& name, QWidget* parent)
    : QCheckBox(parent)
{
    setObjectName(name);
    QFont print(QStringLiteral("Liberation Sans"));
    print.setPointSize(12);
    setFont(print);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral(R"(
QCheckBox {
    color: #1A2B4C;
    spacing: 10px;
}
QCheckBox::indicator {
    width: 26px;
    height: 26px;
    border: 2px solid #1A2B4C;
    border-radius: 4px;
    background: #FFFFFF;
}
QCheckBox::indicator:checked {
    background: #128C8C;
    border-color: #0E6F6F;
}
QCheckBox::indicator:disabled {
    border-color: #9FB3C8;
}
)"));
    hide();
}

void ConsentTick::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    if (!isChecked())
        return;
    // The style sheet draws the box; the mark is ours.
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainterPath mark;
    mark.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
    mark.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.71);
    mark.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.30);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(mark);
}
