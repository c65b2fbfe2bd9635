#pragma once

#include <QString>

class TLumoraEngine;
class TCorvanaOrder;
class TdmDatos;

// The values the whole program shares, one each for the program's lifetime.
// The folder of the program file, ending in the platform separator.
extern QString ProgramFolder;
// Where the program writes (WritableFolder): ProgramFolder, or the user's data
// folder when the program's cannot be written. Empty means ProgramFolder.
extern QString DataFolder;
extern TLumoraEngine* Engine;
extern TCorvanaOrder* CurrentRequest;
extern QString CurrentMenu;
// The database module, owned by the program entry.
extern TdmDatos* dmDatos;
