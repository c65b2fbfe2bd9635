# Tests of this area; included from tests/CMakeLists.txt.
corvana_add_test(tst_execfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shell/tst_execfile.cpp
    LIBS corvana_system)
corvana_add_test(tst_jukebox SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine/tst_jukebox.cpp
    LIBS corvana_system)
foreach(name systemdisplay singleinstance fontregistry musicplayer messageboxes messagedialog)
    corvana_add_test(tst_${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/tst_${name}.cpp
        LIBS corvana_system)
endforeach()

# The display test offers the X server a mode through XRandR itself.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(CORVANA_TEST_XRANDR IMPORTED_TARGET xrandr x11)
endif()
if(CORVANA_TEST_XRANDR_FOUND)
    target_link_libraries(tst_systemdisplay PRIVATE PkgConfig::CORVANA_TEST_XRANDR)
    target_compile_definitions(tst_systemdisplay PRIVATE CORVANA_HAVE_XRANDR)
endif()

# The same display checks on an X server of their own: they change its mode,
# which must not disturb the tests that share the run's screen.
find_program(CORVANA_XVFB_RUN xvfb-run)
if(CORVANA_XVFB_RUN)
    add_test(NAME tst_systemdisplay_x11
        COMMAND ${CORVANA_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:tst_systemdisplay>)
    set_tests_properties(tst_systemdisplay_x11 PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 300)
endif()
