# lurvin_tests(<name> <libs...>): one GoogleTest executable from every tests/*.cpp of the
# calling folder, registered with ctest test by test.
function(lurvin_tests name)
  if(NOT LURVIN_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LURVIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LURVIN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
