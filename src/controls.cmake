# Targets of this area; included from the parent CMakeLists.txt.

# The bitmap button and its palette.
add_library(corvana_controls STATIC
    controls/GlimButtonTypes.h
    controls/GlimButtonLayout.cpp controls/GlimButtonLayout.h
    controls/GlimCaption.cpp controls/GlimCaption.h
    controls/GlimSound.cpp controls/GlimSound.h
    controls/GlimPalette.cpp controls/GlimPalette.h
    controls/GlimDownPattern.h
    controls/GlimButton.cpp controls/GlimButton.h
    controls/GlimButtonInput.cpp
    controls/GlimButtonPaint.cpp
)
target_link_libraries(corvana_controls PUBLIC corvana_core Qt6::Widgets Qt6::Multimedia)

# The buttons' click sounds, made by scripts/make-sounds.
qt_add_resources(corvana_controls corvana_controls_sounds
    PREFIX /corvana/sounds
    BASE controls/sounds
    FILES controls/sounds/TICK1.wav controls/sounds/TICK2.wav
)
