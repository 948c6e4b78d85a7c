# tessel_compile_scenes(<target> OUTPUT_DIR <dir> SOURCES <scene.xml>...)
#
# Compiles each editor XML scene into <dir>/<name>.csb with the scene
# compiler, whenever the source or the compiler changes. <target> builds
# them all and is part of the default build.
function(tessel_compile_scenes target)
  cmake_parse_arguments(S "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  set(outputs "")
  foreach(source IN LISTS S_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME_WE)
    set(output ${S_OUTPUT_DIR}/${stem}.csb)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${S_OUTPUT_DIR}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:scene-compiler> ${source} ${output}
      DEPENDS ${source} scene-compiler
      COMMENT "Compiling scene ${stem}.csb"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
