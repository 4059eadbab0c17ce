# An installed game finds its content in <prefix>/share/busgame/content from any
# working folder, and --content-dir overrides it.
# cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
if(EXISTS ${PREFIX}/bin/content)
  message(FATAL_ERROR "the install should not need content beside the binary")
endif()

execute_process(COMMAND ${PREFIX}/bin/busgame --headless --quiet --list 0
                WORKING_DIRECTORY /
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out MATCHES "== scene 0: Launch ==")
  message(FATAL_ERROR "installed game did not list its launch scene (${rc}): ${err}")
endif()

# It read the installed copy, not the source tree: without its levels it stops.
file(RENAME ${PREFIX}/share/busgame/content/levels.json ${PREFIX}/levels.json)
execute_process(COMMAND ${PREFIX}/bin/busgame --headless --quiet --list 0
                WORKING_DIRECTORY /
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc OR NOT err MATCHES "share/busgame/content/levels.json")
  message(FATAL_ERROR "installed game did not read the installed content (${rc}): ${err}")
endif()

file(MAKE_DIRECTORY ${PREFIX}/empty)
execute_process(COMMAND ${PREFIX}/bin/busgame --headless --quiet --list 0 --content-dir ${PREFIX}/empty
                WORKING_DIRECTORY /
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc OR NOT err MATCHES "${PREFIX}/empty")
  message(FATAL_ERROR "--content-dir did not override the installed content (${rc}): ${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
