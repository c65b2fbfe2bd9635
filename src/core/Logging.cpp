/*
 * Defines the header's logging categories as "corvana.<subsystem>", each enabling messages from
 * QtInfoMsg up, so debug output stays off until logging rules turn it on.
 */
#include "core/Logging.h"

Q_LOGGING_CATEGORY(lcCore, "corvana.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSystem, "corvana.system", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransitions, "corvana.transitions", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMovie, "corvana.movie", QtInfoMsg)
Q_LOGGING_CATEGORY(lcData, "corvana.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMail, "corvana.mail", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVisit, "corvana.visit", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCheck, "corvana.check", QtInfoMsg)
Q_LOGGING_CATEGORY(lcControls, "corvana.controls", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEngine, "corvana.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcScreens, "corvana.screens", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "corvana.app", QtInfoMsg)
