# Targets of this area; included from the parent CMakeLists.txt.

# Launcher, display, single instance, fonts, music and message boxes.
add_library(corvana_system STATIC
    shell/ExecFile.cpp shell/ExecFile.h
    shell/GlimUtilsSystem.cpp
    platform/SystemDisplaySettings.cpp platform/SystemDisplaySettings.h
    platform/SingleInstance.cpp platform/SingleInstance.h
    platform/FontRegistry.cpp platform/FontRegistry.h
    platform/MusicPlayer.cpp platform/MusicPlayer.h
    platform/MessageBoxes.cpp platform/MessageBoxes.h
    platform/MessageDialog.cpp platform/MessageDialog.h
    engine/JukeBox.cpp engine/JukeBox.h
)
target_link_libraries(corvana_system PUBLIC corvana_core
    Qt6::Widgets Qt6::Network Qt6::Multimedia Qt6::WebEngineCore)

# Resolution changes through XRandR on X11; without it they fail.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(CORVANA_XRANDR IMPORTED_TARGET xrandr x11)
endif()
if(CORVANA_XRANDR_FOUND)
    target_link_libraries(corvana_system PRIVATE PkgConfig::CORVANA_XRANDR)
    target_compile_definitions(corvana_system PRIVATE CORVANA_HAVE_XRANDR)
endif()
