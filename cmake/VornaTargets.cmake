# Shared compile settings and helpers for Vorna's targets.

set(VORNA_SOURCE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(vorna_options INTERFACE)
target_compile_options(vorna_options INTERFACE -Wall -Wextra -Wpedantic -Werror)
if(VORNA_SANITIZE)
  target_compile_options(vorna_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  target_link_options(vorna_options INTERFACE -fsanitize=address,undefined)
  # Every executable keeps the libraries it loads while it runs until it ends, so that the leak
  # check at its exit still sees them (see KeepLibrariesLoaded.cpp). Its dlclose is exported,
  # so that it takes the place of glibc's for every library the process loads.
  set(executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  target_sources(vorna_options INTERFACE "$<${executable}:${CMAKE_CURRENT_LIST_DIR}/KeepLibrariesLoaded.cpp>")
  target_link_options(vorna_options INTERFACE "$<${executable}:LINKER:--export-dynamic-symbol=dlclose>")
endif()
if(VORNA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT VORNA_SANITIZE)
    message(FATAL_ERROR "VORNA_FUZZ needs clang (CXX=clang++) and VORNA_SANITIZE=ON")
  endif()
  # Coverage for libFuzzer in every library; the fuzz targets link the fuzzer's own main.
  # The sources quiet some GCC-only warnings by name, which clang does not know.
  target_compile_options(vorna_options INTERFACE -fsanitize=fuzzer-no-link -Wno-unknown-warning-option)
endif()

# vorna_include_root(TARGET FOLDER) gives TARGET, and everything that links it, an include root
# that holds only src/FOLDER (as FOLDER, so "FOLDER/Header.hpp" resolves). There is no root
# holding all of src: a target sees the folders of what it links and nothing else, so an
# include of a folder it may not use does not compile. The root is a folder of symbolic links
# in the build tree.
function(vorna_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# vorna_add_library(NAME) builds every .cpp below the current folder into one library, whose
# include root holds the current folder (see vorna_include_root).
# A folder without sources yet gives an interface library, so dependants can link it already.
function(vorna_add_library name)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(sources)
    add_library(${name} STATIC ${sources} ${resources})
    target_link_libraries(${name} PUBLIC vorna_options ${ARG_LIBS})
    if(ARG_QT)
      set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE vorna_options ${ARG_LIBS})
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  vorna_include_root(${name} ${folder})
endfunction()

# vorna_discover_test_suites(TARGET [PROPERTIES ...]) adds one CTest test per GoogleTest suite of
# TARGET, named "Suite.*", found when the tests run (cmake/VornaTestSuites.cmake). Each test
# process of a sanitized executable costs about a second of loading and of leak checking at its
# exit, more than most of the tests themselves: the tests of one suite share a process, and a
# failing one is named in the suite's output. PROPERTIES are single-valued test properties; the
# suites named in RELEASE_SUITES are labelled "release", and those in SERIAL_SUITES run alone
# (see vorna_add_test).
function(vorna_discover_test_suites target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES;RELEASE_SUITES;SERIAL_SUITES" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  string(CONCAT content
    "set(VORNA_SUITES_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
    "set(VORNA_SUITES_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "set(VORNA_SUITES_FILE [==[${base}_tests.cmake]==])\n"
    "set(VORNA_SUITES_SETTINGS [==[${base}_include.cmake]==])\n"
    "set(VORNA_SUITES_PROPERTIES [==[${ARG_PROPERTIES}]==])\n"
    "set(VORNA_SUITES_RELEASE [==[${ARG_RELEASE_SUITES}]==])\n"
    "set(VORNA_SUITES_SERIAL [==[${ARG_SERIAL_SUITES}]==])\n"
    "include([==[${VORNA_SOURCE_CMAKE_DIR}/VornaTestSuites.cmake]==])\n")
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# vorna_add_test(NAME [QT] [XCB] [SERIAL] [SUITES] [RELEASE] [RELEASE_SUITES ...]
#                [SERIAL_SUITES ...] [COST n] LIBS ...)
# builds every .cpp of the current folder into one test executable. QT links the shared Qt test
# main (offscreen platform; XCB asks for the real X server instead; SERIAL runs its tests alone);
# otherwise GoogleTest's own main is used. SUITES runs each suite in one process (see
# vorna_discover_test_suites) rather than each test in its own. RELEASE labels the tests
# "release": the optimised build runs only those (scripts/run-tests), the ones whose faults need
# optimised code to show (timing against the real clock, vector kernels, the encoders at speed);
# RELEASE_SUITES labels only the named suites. SERIAL_SUITES runs only the named suites alone:
# those that need their window to stay the active one on the shared test X server, which a
# window of any test beside them may take. COST starts the tests earlier (CTest starts the
# costliest first, where no earlier run measured them): for the executables whose tests take
# longest.
function(vorna_add_test name)
  cmake_parse_arguments(ARG "QT;XCB;SERIAL;SUITES;RELEASE" "COST" "LIBS;RELEASE_SUITES;SERIAL_SUITES" ${ARGN})
  if(ARG_SERIAL_SUITES AND NOT ARG_SUITES)
    message(FATAL_ERROR "vorna_add_test(${name}): SERIAL_SUITES needs SUITES, which makes a test of each suite")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE vorna_options vorna_test_support ${ARG_LIBS})
  if(ARG_XCB)
    target_link_libraries(${name} PRIVATE vorna_qt_test_main_xcb)
  elseif(ARG_QT)
    target_link_libraries(${name} PRIVATE vorna_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gmock)
  set(properties)
  if(ARG_SERIAL)
    # Tests that need the keyboard focus of the shared test X server, or measure timing, run
    # alone.
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(ARG_RELEASE)
    list(APPEND properties LABELS release)
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(ARG_SUITES)
    vorna_discover_test_suites(${name} PROPERTIES ${properties} RELEASE_SUITES ${ARG_RELEASE_SUITES}
      SERIAL_SUITES ${ARG_SERIAL_SUITES})
  elseif(ARG_RELEASE_SUITES)
    list(JOIN ARG_RELEASE_SUITES ".*:" release_filter)
    set(release_filter "${release_filter}.*")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${release_filter}"
      PROPERTIES ${properties})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${release_filter}"
      PROPERTIES ${properties} LABELS release)
  elseif(properties)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
