#pragma once

#include <QString>

// The look of the registration screen's edit boxes and drop-down lists:
// white, rounded, black borders, dark blue text; the lists' buttons light
// grey with black arrows, their entries 16 pixels high.
QString RegistroInputStyle();
