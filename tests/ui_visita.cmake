# The whole visit, end to end.
