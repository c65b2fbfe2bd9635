/*
 * Defines lcFleet as "corvana.fleet", logging info and above by default.
 */
#include "fleet/FleetLogging.h"

Q_LOGGING_CATEGORY(lcFleet, "corvana.fleet", QtInfoMsg)
