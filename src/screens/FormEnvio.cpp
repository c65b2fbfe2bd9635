#include "screens/FormEnvio.h"

#include "engine/LumoraEngine.h"
#include "shell/Globals.h"

TformEnvio::TformEnvio(QWidget* parent)
    : ScreenForm(parent)
{
    FormCreate(QStringLiteral("interfaz/Envio/fondo"));
}

void TformEnvio::PrepareScreen()
{
    Engine->LoadBackground(fondo(), QStringLiteral("interfaz/Envio/fondo"));
}

void TformEnvio::StartScreen()
{
}
