#pragma once

#include "data/RegistroKMX.h"

#include <QString>

// The state the menu, registration and sending screens share for the whole
// run (beside ProgramFolder, CurrentMenu and CurrentRequest). Nothing of it
// is saved between runs.

// ProgramFolder + "DAT/Interfaz/" + CurrentMenu + "/": the current section's
// movie, catalogue and documents lie in it.
extern QString CurrentMenuFolder;
// The main menu movie said the physician does not register now.
extern bool RegistrationCancelled;
// A physician completed the registration since the last CANCELARREGISTRO.
extern bool PhysicianRegistered;
extern TRegistroKMX CurrentPhysician;

// A stored request ends the visit: the next physician registers afresh
// and chooses his own references.
void EndVisit();

// Back to the values at start, for tests.
void ResetScreensState();
