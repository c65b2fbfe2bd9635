/*
 * Makes a scroll area follow the finger: item views switch to per-pixel scrolling, then the
 * viewport grabs the touch gesture and its scroller is set never to overshoot.
 */
#include "controls/TouchScrolling.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

void EnableTouchScrolling(QAbstractScrollArea* view)
{
    if (auto* items = qobject_cast<QAbstractItemView*>(view)) {
        items->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        items->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    QWidget* viewport = view->viewport();
    QScroller::grabGesture(viewport, QScroller::TouchGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    // The properties come back as a copy, so the changes only take effect once they are set back
    // on the scroller.
    QScrollerProperties properties = scroller->scrollerProperties();
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    scroller->setScrollerProperties(properties);
}
