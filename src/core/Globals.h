#pragma once

#include <QString>

class TLumoraEngine;
class TCorvanaOrder;
class TdmDatos;

// The values the whole program shares, one each for the program's lifetime.
// The folder of the program file, ending in the platform separator.
extern QString ProgramFolder;
extern TLumoraEngine* Engine;
extern TCorvanaOrder* CurrentRequest;
extern QString CurrentMenu;
// The database module, owned by the program entry.
extern TdmDatos* dmDatos;
