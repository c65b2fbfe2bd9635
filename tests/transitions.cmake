# Tests of this area; included from tests/CMakeLists.txt.
corvana_add_test(tst_transitioneffects
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_transitioneffects.cpp
    LIBS corvana_transition_effects)
corvana_add_test(tst_orderbuckets
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_orderbuckets.cpp
    LIBS corvana_transition_effects)
corvana_add_test(tst_transitionplayer
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_transitionplayer.cpp
    LIBS corvana_transitions)
corvana_add_test(tst_effectspanel
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_effectspanel.cpp
    LIBS corvana_transitions)
# The same checks on the portable routines that stand in for the AVX2 ones.
add_test(NAME tst_transitioneffects_portable COMMAND tst_transitioneffects)
set_tests_properties(tst_transitioneffects_portable PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;CORVANA_TRANSITIONS_NO_AVX2=1"
    TIMEOUT 300)
