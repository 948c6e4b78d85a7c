# Installs the built engine into a scratch prefix, then configures, builds and
# runs the outside program against it. Called by ctest with -DBIN, -DSRC,
# -DGEN, -DCXX and -DFLAGS.
set(prefix ${BIN}/package-prefix)
file(REMOVE_RECURSE ${prefix} ${BIN}/package-build)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BIN} --prefix ${prefix} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC}/tests/package -B ${BIN}/package-build -G ${GEN}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN}/package-build COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${BIN}/package-build/consumer COMMAND_ERROR_IS_FATAL ANY)
