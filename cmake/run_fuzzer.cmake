# One bounded libFuzzer run for ctest (cmake -P): a fresh working corpus in the build folder, then
# the fuzzer from the seed folders with the format's dictionary. libFuzzer adds what it finds to
# the first folder only, so the seeds in the source tree are read, never written.
#   -DFUZZER=<program> -DCORPUS=<build folder> -DSEEDS=<folder;folder> -DDICT=<file> -DRUNS=<n> -DSEED=<n>
file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${CORPUS}")
set(arguments -runs=${RUNS} -seed=${SEED})
if(DICT)
  list(APPEND arguments -dict=${DICT})
endif()
execute_process(COMMAND "${FUZZER}" ${arguments} "${CORPUS}" ${SEEDS} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} ended with ${status}")
endif()
