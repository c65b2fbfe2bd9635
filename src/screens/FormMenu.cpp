#include "screens/FormMenu.h"

#include "engine/LumoraEngine.h"
#include "shell/Globals.h"

TformMenu::TformMenu(QWidget* parent)
    : ScreenForm(parent)
{
    FormCreate(QStringLiteral("interfaz/menu/fondo"));
}

void TformMenu::PrepareScreen()
{
    Engine->LoadBackground(fondo(), QStringLiteral("interfaz/menu/fondo"));
}

void TformMenu::StartScreen()
{
}
