#include "core/Logging.h"

Q_LOGGING_CATEGORY(lcCore, "corvana.core")
Q_LOGGING_CATEGORY(lcSystem, "corvana.system")
Q_LOGGING_CATEGORY(lcTransitions, "corvana.transitions")
Q_LOGGING_CATEGORY(lcMovie, "corvana.movie")
Q_LOGGING_CATEGORY(lcData, "corvana.data")
Q_LOGGING_CATEGORY(lcMail, "corvana.mail")
Q_LOGGING_CATEGORY(lcVisit, "corvana.visit")
Q_LOGGING_CATEGORY(lcCheck, "corvana.check")
Q_LOGGING_CATEGORY(lcControls, "corvana.controls")
Q_LOGGING_CATEGORY(lcEngine, "corvana.engine")
Q_LOGGING_CATEGORY(lcScreens, "corvana.screens")
Q_LOGGING_CATEGORY(lcApp, "corvana.app")
