# Targets of this area; included from the parent CMakeLists.txt.

# Transition effects: widget-free frame composition from two captured screens.
add_library(corvana_transition_effects STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/Transition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/Transition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/TransitionKernels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/TransitionKernels.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/OrderBuckets.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/OrderBuckets.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/ThresholdTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/ThresholdTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/ShapeTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/ShapeTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/FlickerFreeTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/FlickerFreeTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/BlendTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/BlendTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/BmpMaskTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/BmpMaskTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/CircleTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/CircleTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/DiagonalTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/DiagonalTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/RadialTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/RadialTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/InterlacedTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/InterlacedTransition.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/RollTransition.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/RollTransition.h
)
target_link_libraries(corvana_transition_effects PUBLIC corvana_core Qt6::Gui)

# The transition player and the effects panel (widgets).
add_library(corvana_transitions STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/TransitionPlayer.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/TransitionPlayer.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/EffectsPanel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/EffectsPanel.h
)
target_link_libraries(corvana_transitions PUBLIC corvana_transition_effects Qt6::Widgets)
