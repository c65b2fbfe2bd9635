#pragma once

#include <QCheckBox>

// A tick of the registration's consent: large print, a box a finger finds,
// a white check mark on the ticked box.
class ConsentTick final : public QCheckBox
{
    Q_OBJECT

public:
    explicit ConsentTick(const QString& name, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
