/*
 * Defines the operator category, with info and above on by default.
 */
#include "operator/OperatorLog.h"

Q_LOGGING_CATEGORY(lcOperator, "corvana.operator", QtInfoMsg)
