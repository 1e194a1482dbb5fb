# Shared build settings for every target of the project.

set(LABELSHEET_WARNINGS -Wall -Wextra -Wpedantic)
if(LABELSHEET_WERROR)
  list(APPEND LABELSHEET_WARNINGS -Werror)
endif()

if(LABELSHEET_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# labelsheet_library(NAME SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# One static library per source folder; the folder's parent of src/ is the include root.
function(labelsheet_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${LABELSHEET_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# labelsheet_test(NAME SOURCES ... [DEPENDS ...])
# A GoogleTest binary run under CTest; tests/support provides main(), which
# puts Qt on the offscreen platform before anything else.
function(labelsheet_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LABELSHEET_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    LABELSHEET_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    LABELSHEET_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LABELSHEET_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
