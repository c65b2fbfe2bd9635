#pragma once

#include "screens/ScreenForm.h"

// The menu screen. So far it shows its background; its content
// comes with the screen's own work.
class TformMenu final : public ScreenForm
{
    Q_OBJECT

public:
    explicit TformMenu(QWidget* parent = nullptr);

protected:
    void PrepareScreen() override;
    void StartScreen() override;
};
