# ctest's run of a libFuzzer target: 20,000 inputs from a fixed seed, starting from corpus folders
# (the formats' real files) with a dictionary of the format's keywords, so that the checks that
# need an accepted input are reached on every change.
function(mirabex_add_fuzz_run target)
  cmake_parse_arguments(PARSE_ARGV 1 run "" "DICT" "CORPUS")
  add_test(NAME fuzz.${target}
    COMMAND ${CMAKE_COMMAND}
      -DFUZZER=$<TARGET_FILE:${target}>
      -DWORKING_CORPUS=${CMAKE_CURRENT_BINARY_DIR}/working-corpus/${target}
      "-DCORPUS=${run_CORPUS}"
      -DDICT=${run_DICT}
      -DRUNS=20000 -DSEED=1
      -P ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.cmake)
  # The inputs are as many however loaded the machine is: the slowest run, 20 s alone, took over
  # five minutes beside three busy processes a core and the sanitized tests, past the bound
  # tools/test gives a test that sets none.
  set_tests_properties(fuzz.${target} PROPERTIES TIMEOUT 1200)
endfunction()
