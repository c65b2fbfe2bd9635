#pragma once

#include "screens/ScreenForm.h"

// The registration screen. So far it shows its background; its content
// comes with the screen's own work.
class TformRegistro final : public ScreenForm
{
    Q_OBJECT

public:
    explicit TformRegistro(QWidget* parent = nullptr);

protected:
    void PrepareScreen() override;
    void StartScreen() override;
};
