#pragma once

#include <QLoggingCategory>

// The fleet's own category, kept here so that adding it recompiles nothing else.
Q_DECLARE_LOGGING_CATEGORY(lcFleet)
