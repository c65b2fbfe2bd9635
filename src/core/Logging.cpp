#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcShell, "corvana.shell")
Q_LOGGING_CATEGORY(lcEngine, "corvana.engine")
Q_LOGGING_CATEGORY(lcScreens, "corvana.screens")
Q_LOGGING_CATEGORY(lcData, "corvana.data")
Q_LOGGING_CATEGORY(lcMail, "corvana.mail")
Q_LOGGING_CATEGORY(lcControls, "corvana.controls")
Q_LOGGING_CATEGORY(lcPlatform, "corvana.platform")
Q_LOGGING_CATEGORY(lcMovie, "corvana.movie")
