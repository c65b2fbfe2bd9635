# Tests of this part of the user interface.
corvana_add_test(tst_formmenu SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formmenu.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formmenu_fixture.h LIBS corvana_ui)
# The sample menu movies, played for real: needs a display.
corvana_add_test(tst_formmenu_movie SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formmenu_movie.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formmenu_fixture.h LIBS corvana_ui
    ENV "QT_QPA_PLATFORM=xcb")
