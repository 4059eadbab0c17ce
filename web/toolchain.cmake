# What the web build (emscripten) uses in place of Debian's libraries: SQLite from
# the amalgamation that scripts/web fetched and checked, and the header-only JSON
# library from a copy of its folder (adding /usr/include to em++ would pull in the
# host's C library headers).
enable_language(C)

# No threads on the page: the store commits on the main thread. Content loading
# reports a bad file through a C++ exception, so exceptions stay on.
add_compile_options(-fexceptions)
# Sequences hand over to each other by tail calls (symmetric transfer); browsers
# have run WebAssembly tail calls since 2023 (Chrome 112, Safari 18.2).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# The C++20 library pieces its libc++ 13 lacks.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-isystem${CMAKE_SOURCE_DIR}/web/compat>)
add_link_options(-fexceptions)

set(BUSGAME_SQLITE_DIR "" CACHE PATH "Folder holding the SQLite amalgamation (sqlite3.c, sqlite3.h)")
if(NOT EXISTS ${BUSGAME_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "BUSGAME_SQLITE_DIR must hold sqlite3.c; scripts/web fetches it")
endif()
add_library(web_sqlite3 STATIC ${BUSGAME_SQLITE_DIR}/sqlite3.c)
target_include_directories(web_sqlite3 SYSTEM PUBLIC ${BUSGAME_SQLITE_DIR})
# Exclusive locking: one page owns the file, and WAL then keeps its index in memory
# instead of a shared-memory file the browser's file system cannot map.
target_compile_definitions(web_sqlite3 PRIVATE
  SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_LOCKING_MODE=1
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED SQLITE_DQS=0
  # Every change is copied to IndexedDB file by file: a short log keeps each copy small.
  SQLITE_DEFAULT_WAL_AUTOCHECKPOINT=64
  # What the store never asks of SQLite stays out of the page's download.
  SQLITE_OMIT_JSON SQLITE_OMIT_DECLTYPE SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_OMIT_SHARED_CACHE)
# Third-party code, built as it ships; for size, since the store commits a few times
# a minute at most.
target_compile_options(web_sqlite3 PRIVATE -w -Os)
add_library(SQLite::SQLite3 ALIAS web_sqlite3)

# Bullet from Debian's source package of the desktop's version, which scripts/web
# fetched and checked: only the parts the solid contacts use.
set(BUSGAME_BULLET_DIR "" CACHE PATH "Folder holding Bullet's src (LinearMath, BulletCollision, BulletDynamics)")
if(NOT EXISTS ${BUSGAME_BULLET_DIR}/btBulletDynamicsCommon.h)
  message(FATAL_ERROR "BUSGAME_BULLET_DIR must hold Bullet's src folder; scripts/web fetches it")
endif()
file(GLOB_RECURSE BUSGAME_BULLET_SOURCES CONFIGURE_DEPENDS
  ${BUSGAME_BULLET_DIR}/LinearMath/*.cpp ${BUSGAME_BULLET_DIR}/BulletCollision/*.cpp
  ${BUSGAME_BULLET_DIR}/BulletDynamics/*.cpp)
add_library(busgame_bullet STATIC ${BUSGAME_BULLET_SOURCES})
target_include_directories(busgame_bullet SYSTEM PUBLIC ${BUSGAME_BULLET_DIR})
target_compile_options(busgame_bullet PRIVATE -w)

set(BUSGAME_WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(COPY /usr/include/nlohmann /usr/include/stb DESTINATION ${BUSGAME_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${BUSGAME_WEB_INCLUDE})

# The page has no libcurl: the browser's fetch reads remote documents from an
# address there (platform/remote_config_document.cpp).
add_library(CURL::libcurl INTERFACE IMPORTED)

# The window host on the page: emscripten's GLFW (the window only), WebGL 2 through
# the OpenGL ES 3.0 code, its OpenAL on Web Audio, stb from the same copied folder.
function(busgame_web_host target)
  target_include_directories(${target} SYSTEM PRIVATE ${BUSGAME_WEB_INCLUDE})
  target_link_options(${target} INTERFACE
    -sUSE_GLFW=3 -sFULL_ES3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal)
endfunction()
