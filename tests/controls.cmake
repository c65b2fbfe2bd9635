# Tests of this area; included from tests/CMakeLists.txt.
corvana_add_test(tst_glimbuttonlayout SOURCES controls/tst_glimbuttonlayout.cpp
    LIBS corvana_controls)
corvana_add_test(tst_glimbutton SOURCES controls/tst_glimbutton.cpp LIBS corvana_controls)
corvana_add_test(tst_glimbuttonpaint SOURCES controls/tst_glimbuttonpaint.cpp
    LIBS corvana_controls)
