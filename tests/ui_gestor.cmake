# Tests of this part of the user interface.
