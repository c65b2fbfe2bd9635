/*
 * Defines the analytics logging category, shown from info messages upward.
 */
#include "analytics/AnalyticsLogging.h"

Q_LOGGING_CATEGORY(lcAnalytics, "corvana.analytics", QtInfoMsg)
