#include "visit/ScreensState.h"

#include "core/Globals.h"

QString CurrentMenuFolder;
bool RegistrationCancelled = false;
bool PhysicianRegistered = false;
TRegistroKMX CurrentPhysician;

void ResetScreensState()
{
    CurrentMenu.clear();
    CurrentMenuFolder.clear();
    RegistrationCancelled = false;
    PhysicianRegistered = false;
    CurrentPhysician = TRegistroKMX();
}
