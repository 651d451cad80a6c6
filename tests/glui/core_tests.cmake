# The toolkit core's unit tests, one list for this folder's glui_core_test
# and for the Windows check's cross-build of it (tests/windows/core_tests).
set(glui_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/control_math_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idle_pace_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panel_model_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointer_clock_test.cpp
)
