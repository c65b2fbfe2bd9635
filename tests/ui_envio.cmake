# Tests of this part of the user interface.
corvana_add_test(tst_htmlchecklist SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_htmlchecklist.cpp
                 LIBS corvana_checklist)
corvana_add_test(tst_formenvio SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screens/tst_formenvio.cpp
                 LIBS corvana_ui)
