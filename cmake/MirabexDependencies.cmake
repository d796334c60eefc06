# Third-party libraries, all from Debian packages. The Windows build sees only the
# header-only ones, through a build-tree include folder (never /usr/include itself).

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(MIRABEX_DEPS_INCLUDE ${CMAKE_BINARY_DIR}/deps-include)
  file(MAKE_DIRECTORY ${MIRABEX_DEPS_INCLUDE})
  foreach(dir fmt toml++ nlohmann)
    if(NOT EXISTS ${MIRABEX_DEPS_INCLUDE}/${dir})
      file(CREATE_LINK /usr/include/${dir} ${MIRABEX_DEPS_INCLUDE}/${dir} SYMBOLIC)
    endif()
  endforeach()

  add_library(mirabex_fmt INTERFACE)
  target_include_directories(mirabex_fmt SYSTEM INTERFACE ${MIRABEX_DEPS_INCLUDE})
  target_compile_definitions(mirabex_fmt INTERFACE FMT_HEADER_ONLY=1)

  add_library(mirabex_json INTERFACE)
  target_include_directories(mirabex_json SYSTEM INTERFACE ${MIRABEX_DEPS_INCLUDE})

  add_library(mirabex_toml INTERFACE)
  target_include_directories(mirabex_toml SYSTEM INTERFACE ${MIRABEX_DEPS_INCLUDE})

  # GoogleTest built from the Debian source package with this toolchain.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)  # defines GTest::gtest, GTest::gmock, ...
else()
  find_package(fmt 9 REQUIRED)
  add_library(mirabex_fmt INTERFACE)
  target_link_libraries(mirabex_fmt INTERFACE fmt::fmt)

  find_package(nlohmann_json 3.11 REQUIRED)
  add_library(mirabex_json INTERFACE)
  target_link_libraries(mirabex_json INTERFACE nlohmann_json::nlohmann_json)

  add_library(mirabex_toml INTERFACE)

  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  if(MIRABEX_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
  endif()
endif()

# toml++ header-only, without exceptions (Debian's shared library is the exceptions build).
target_compile_definitions(mirabex_toml INTERFACE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0)

include(GoogleTest)
