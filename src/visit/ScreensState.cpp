/*
 * Defines the shared screen globals and two resets. EndVisit clears the physician and the
 * request's references but keeps the menu position; ResetScreensState also clears CurrentMenu and
 * CurrentMenuFolder.
 */
#include "visit/ScreensState.h"

#include "core/Globals.h"
#include "data/CorvanaOrder.h"

QString CurrentMenuFolder;
bool RegistrationCancelled = false;
bool PhysicianRegistered = false;
TRegistroKMX CurrentPhysician;

void EndVisit()
{
    RegistrationCancelled = false;
    PhysicianRegistered = false;
    CurrentPhysician = TRegistroKMX();
    if (CurrentRequest)
        CurrentRequest->ClearReferences();
}

void ResetScreensState()
{
    CurrentMenu.clear();
    CurrentMenuFolder.clear();
    RegistrationCancelled = false;
    PhysicianRegistered = false;
    CurrentPhysician = TRegistroKMX();
}
