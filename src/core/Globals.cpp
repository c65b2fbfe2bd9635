/*
 * Defines the program-wide globals; the pointers start null until set.
 */
#include "core/Globals.h"

QString ProgramFolder;
QString DataFolder;
TLumoraEngine* Engine = nullptr;
TCorvanaOrder* CurrentRequest = nullptr;
QString CurrentMenu;
TdmDatos* dmDatos = nullptr;
