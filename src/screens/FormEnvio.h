#pragma once

#include "screens/ScreenForm.h"

// The request sending screen. So far it shows its background; its content
// comes with the screen's own work.
class TformEnvio final : public ScreenForm
{
    Q_OBJECT

public:
    explicit TformEnvio(QWidget* parent = nullptr);

protected:
    void PrepareScreen() override;
    void StartScreen() override;
};
