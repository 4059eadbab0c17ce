# The crash test's child: a separate process the test kills mid-write.
add_executable(prefs_crash_child ${CMAKE_CURRENT_LIST_DIR}/prefs_crash_child.cpp)
target_link_libraries(prefs_crash_child PRIVATE platform)
add_dependencies(platform_tests prefs_crash_child)
target_compile_definitions(platform_tests PRIVATE PREFS_CRASH_CHILD="$<TARGET_FILE:prefs_crash_child>")

# Obstacles for the store's tests, through SQLite's file layer.
target_sources(platform_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/prefs_obstacles.cpp)
