#pragma once

class QAbstractScrollArea;

// Lets a finger scroll the view: a drag moves it, a flick carries on and
// slows down (kinetic scrolling), pixel by pixel and without overshoot. A tap
// still clicks.
void EnableTouchScrolling(QAbstractScrollArea* view);
