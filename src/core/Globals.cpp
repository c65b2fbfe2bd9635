#include "core/Globals.h"

QString ProgramFolder;
TLumoraEngine* Engine = nullptr;
TCorvanaOrder* CurrentRequest = nullptr;
QString CurrentMenu;
TdmDatos* dmDatos = nullptr;
