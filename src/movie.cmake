# Targets of this area; included from the parent CMakeLists.txt.
find_package(Qt6 6.4 REQUIRED COMPONENTS MultimediaWidgets)

# The movie player (web engine) and the media player (Qt Multimedia).
add_library(corvana_movie STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/WebEngine.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/WebEngine.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/WebEngineSandbox.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/WebEngineSandbox.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/WebEngineRequestFilter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/WebEngineRequestFilter.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MoviePlayer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MoviePlayer.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MoviePlayerBridge.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MoviePlayerPage.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MoviePlayerPage.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MoviePlayerScript.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MoviePlayerScript.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MediaPlayer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MediaPlayer.h
)
target_link_libraries(corvana_movie PUBLIC
    corvana_core Qt6::Widgets Qt6::WebEngineWidgets Qt6::WebChannel
    Qt6::Multimedia Qt6::MultimediaWidgets)
