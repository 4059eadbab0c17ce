# Two launches of the game play different random level times and music: each
# seeds from the clock and says so in its log; --seed fixes the seed.
# cmake -DGAME=path/to/busgame -P seed_check.cmake
function(launch out_seed)
  execute_process(COMMAND ${GAME} --headless --memory-store ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "busgame ${ARGN} exited with ${rc}: ${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "Random seed ([0-9]+)")
    message(FATAL_ERROR "busgame ${ARGN}: no \"Random seed\" line in the log")
  endif()
  set(${out_seed} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

launch(first)
launch(second)
if(first STREQUAL second)
  message(FATAL_ERROR "two launches played on the same seed ${first}")
endif()
launch(fixed --seed 7)
if(NOT fixed STREQUAL "7")
  message(FATAL_ERROR "--seed 7 played on seed ${fixed}")
endif()
