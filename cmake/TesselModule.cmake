# One static library per engine subsystem. Sources are picked up by glob so
# that adding a file needs no edit here; every module's public headers live
# beside its sources and are included as "tessel/<module>/<file>.h".
include(GNUInstallDirs)

#
# ANCHOR names an extern "C" symbol defined in the file that installs what
# the module provides to lower layers (services, factories, registries).
# Nothing calls into that file by name, so every consumer's link line names
# the symbol and the linker keeps the file.
function(tessel_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;ANCHOR" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    # A module with headers only so far still needs a translation unit.
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(tessel_${name} STATIC ${srcs})
  add_library(tessel::${name} ALIAS tessel_${name})
  set_target_properties(tessel_${name} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(tessel_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(tessel_${name} PUBLIC ${M_DEPS}
                        PRIVATE ${M_PRIVATE_DEPS} $<BUILD_INTERFACE:tessel_warnings>)
  foreach(symbol IN LISTS M_ANCHOR)
    target_link_options(tessel_${name} INTERFACE "LINKER:--undefined=${symbol}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TESSEL_MODULES tessel_${name})
endfunction()
