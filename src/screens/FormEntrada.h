#pragma once

#include "screens/ScreenForm.h"

// The intro screen. So far it shows its background; its content
// comes with the screen's own work.
class TformEntrada final : public ScreenForm
{
    Q_OBJECT

public:
    explicit TformEntrada(QWidget* parent = nullptr);

protected:
    void PrepareScreen() override;
    void StartScreen() override;
};
