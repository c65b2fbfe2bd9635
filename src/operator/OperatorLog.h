#pragma once

#include <QLoggingCategory>

// The operator's code: refusals and pauses, never a code.
Q_DECLARE_LOGGING_CATEGORY(lcOperator)
