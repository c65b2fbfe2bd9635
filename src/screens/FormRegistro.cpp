#include "screens/FormRegistro.h"

#include "engine/LumoraEngine.h"
#include "shell/Globals.h"

TformRegistro::TformRegistro(QWidget* parent)
    : ScreenForm(parent)
{
    FormCreate(QStringLiteral("interfaz/vademecum/fondo"));
}

void TformRegistro::PrepareScreen()
{
    Engine->LoadBackground(fondo(), QStringLiteral("interfaz/registro/fondo"));
}

void TformRegistro::StartScreen()
{
}
