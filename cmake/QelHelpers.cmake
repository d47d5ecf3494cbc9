# Small helpers that let every folder add its own targets without editing a shared list.

# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt.
function(qel_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qel_glob_library(NAME <target> GLOB <patterns...> [EXCLUDE <regex>] [LINK <libs...>])
# A static library of every source matching the patterns; an INTERFACE library while there
# are none yet, so that targets can link against a layer before its first file exists.
function(qel_glob_library)
  cmake_parse_arguments(ARG "" "NAME;EXCLUDE" "GLOB;LINK;INCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_GLOB})
  if(ARG_EXCLUDE AND sources)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINK})
    target_include_directories(${ARG_NAME} PUBLIC ${ARG_INCLUDE})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_LINK})
    target_include_directories(${ARG_NAME} INTERFACE ${ARG_INCLUDE})
  endif()
endfunction()

# qel_gtest(NAME <target> SOURCES <files...> LINK <libs...>)
# One GoogleTest program, registered with CTest test by test.
function(qel_gtest)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINK;PROPERTIES" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${ARG_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    # One variable per property: a list value ("A;B") would be split into property names here.
    PROPERTIES ENVIRONMENT "QEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
               ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen" ${ARG_PROPERTIES})
endfunction()
