# The game looks for its content beside the executable (<exe>/content), then in an
# install prefix (<exe>/../share/busgame/content). In the build tree a link to the
# source folder stands beside each folder of executables, so a designer's edit
# shows at the next run without a rebuild.
function(busgame_content_beside dir)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/content ${dir}/content SYMBOLIC)
endfunction()
