# Tests of this area; included from tests/CMakeLists.txt.
corvana_add_test(tst_movieplayer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_movieplayer.cpp
    LIBS corvana_movie ENV "QT_QPA_PLATFORM=xcb")
corvana_add_test(tst_movieplayersandbox
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_movieplayersandbox.cpp LIBS corvana_movie)
corvana_add_test(tst_mediaplayer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_mediaplayer.cpp
    LIBS corvana_movie ENV "QT_QPA_PLATFORM=xcb")
