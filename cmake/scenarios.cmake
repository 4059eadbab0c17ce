# Every scenarios/*.scenario is a CTest test "scenario.<name>": the built game
# plays it from a fresh, in-memory store and fails at the first unmet expectation.
file(GLOB BUSGAME_SCENARIOS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scenarios/*.scenario)
foreach(scenario ${BUSGAME_SCENARIOS})
  get_filename_component(name ${scenario} NAME_WLE)
  add_test(NAME scenario.${name}
           COMMAND busgame --headless --quiet --memory-store --script ${scenario})
  set_tests_properties(scenario.${name} PROPERTIES LABELS scenario)
endforeach()
