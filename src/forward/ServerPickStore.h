#pragma once

#include "forward/ServerPhysician.h"

class TdmDatos;

// Stores on this kiosk a physician picked from the server, once he
// registers here: as TdmDatos::SaveUser does, and a row made for him keeps
// his identity on the server (IdGlobal), so that forwarding finds him again.
// One who changed his e-mail on screen is someone else and gets a new
// identity; one already stored here keeps his, and so does one whose
// identity from the server is no UUID or another physician's here. Returns
// his key here.
// Throws CorvanaError, storing nothing.
int StoreServerPick(TdmDatos& data, const TRegistroKMX& physician, const ServerPick& pick);
