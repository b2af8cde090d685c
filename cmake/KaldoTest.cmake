# kaldo_add_test(NAME SOURCES file... LIBS lib...): one GoogleTest binary whose tests
# CTest runs one by one, from the source tree (fixtures are found relative to it).
function(kaldo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kaldo_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KALDO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KALDO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()

# Collects the *_test.cpp files of a test folder.
function(kaldo_test_sources out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
