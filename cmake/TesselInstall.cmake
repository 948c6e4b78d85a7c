# Installs the engine as a CMake package: find_package(tessel) gives
# tessel::tessel, which links every module.
include(CMakePackageConfigHelpers)

get_property(modules GLOBAL PROPERTY TESSEL_MODULES)

# Umbrella header: every public header of every module.
set(umbrella "// Generated: includes every public engine header.\n#pragma once\n")
file(GLOB_RECURSE public_headers RELATIVE ${PROJECT_SOURCE_DIR}
     CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tessel/*.h)
list(SORT public_headers)
foreach(h IN LISTS public_headers)
  if(NOT h MATCHES "/internal/")
    string(APPEND umbrella "#include \"${h}\"\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/include/tessel/tessel.h CONTENT "${umbrella}")

add_library(tessel INTERFACE)
add_library(tessel::tessel ALIAS tessel)
target_link_libraries(tessel INTERFACE ${modules})
target_include_directories(tessel INTERFACE
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS tessel ${modules} EXPORT tesselTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tessel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "internal" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/include/tessel/tessel.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessel)
install(EXPORT tesselTargets NAMESPACE tessel::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tessel)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tesselConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tesselConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tessel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tesselConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tesselConfig.cmake ${PROJECT_SOURCE_DIR}/cmake/TesselDependencies.cmake
              ${PROJECT_BINARY_DIR}/tesselConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tessel)
