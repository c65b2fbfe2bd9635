# The sample intro video: Spanish titles for Verolax, painted frame by frame by
# a tool of ours and encoded by GStreamer at build time (scripts/make-intro).
# Included from presentation/CMakeLists.txt, after corvana_presentation.
add_executable(corvana_make_intro ${CMAKE_SOURCE_DIR}/scripts/make-intro-frames.cpp)
target_link_libraries(corvana_make_intro PRIVATE corvana_options Qt6::Gui)

set(INTRO_VIDEO ${CORVANA_DIST_DIR}/DAT/interfaz/entrada/intro.webm)
add_custom_command(OUTPUT ${INTRO_VIDEO}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-intro $<TARGET_FILE:corvana_make_intro> ${INTRO_VIDEO}
        1024 768 20 8
    DEPENDS corvana_make_intro ${CMAKE_SOURCE_DIR}/scripts/make-intro
    COMMENT "Making the sample intro video"
    VERBATIM)
add_custom_target(corvana_intro_video ALL DEPENDS ${INTRO_VIDEO})

# The program is never laid out without its intro.
add_dependencies(corvana corvana_intro_video)
if(TARGET corvana_presentation)
    add_dependencies(corvana_presentation corvana_intro_video)
endif()
