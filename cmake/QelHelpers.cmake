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

# qel_forbid_links(TARGET <target> FORBID <regex> WHY <text>)
# Fails the configuration when a library whose name matches the pattern is in the target's
# link, directly or through the libraries it links (their link interfaces included), so that
# a layer boundary holds in the build and not only by habit. Call it once all targets exist.
function(qel_forbid_links)
  cmake_parse_arguments(ARG "" "TARGET;FORBID;WHY" "" ${ARGN})
  set(pending ${ARG_TARGET})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(kind ${current} TYPE)
    set(links "")
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${current} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "${ARG_FORBID}")
        message(FATAL_ERROR "${ARG_TARGET} links ${link} (through ${current}): ${ARG_WHY}")
      endif()
      if(TARGET ${link})
        get_target_property(aliased ${link} ALIASED_TARGET)
        if(aliased)
          set(link ${aliased})
        endif()
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
endfunction()
