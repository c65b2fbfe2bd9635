# Tests of this part of the user interface. The intro plays real video and
# movies, so its tests need a display (scripts/test runs them under xvfb-run).
corvana_add_test(tst_formentrada SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formentrada.cpp
    LIBS corvana_ui ENV "QT_QPA_PLATFORM=xcb")

# How fast the intro starts (not a test; run it under xvfb-run).
add_executable(perf_formentrada ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formentrada_perf.cpp)
target_link_libraries(perf_formentrada PRIVATE corvana_options corvana_ui)
target_compile_definitions(perf_formentrada PRIVATE CORVANA_DIST_DIR="${CORVANA_DIST_DIR}")
add_dependencies(perf_formentrada corvana)
