#include "screens/FormEntrada.h"

#include "engine/LumoraEngine.h"
#include "shell/Globals.h"

TformEntrada::TformEntrada(QWidget* parent)
    : ScreenForm(parent)
{
    FormCreate(QStringLiteral("interfaz/entrada/fondo"));
}

void TformEntrada::PrepareScreen()
{
    Engine->LoadBackground(fondo(), QStringLiteral("interfaz/entrada/fondo"));
}

void TformEntrada::StartScreen()
{
}
