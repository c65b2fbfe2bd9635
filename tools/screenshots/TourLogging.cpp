/*
 * Defines lcTour, the category every message of the tour is logged under.
 */
#include "TourLogging.h"

Q_LOGGING_CATEGORY(lcTour, "corvana.tour")
