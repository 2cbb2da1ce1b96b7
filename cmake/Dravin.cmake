# Shared build rules for the subsystem libraries, the executable and the tests.

if(DRAVIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings for targets built from our own sources. Qt's and QCustomPlot's headers come in
# through imported targets and are therefore system headers: their warnings do not count.
function(dravin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DRAVIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# dravin_library(<name> [DEPS targets...] [EXCLUDE files...])
# One static library per subsystem folder, named dravin_<name>, from every .cpp, .h and
# .qrc file directly inside the calling folder. Includes name their folder from the project
# root ("model/treemodel.h"), so the root (and the folder's generated files) is the only
# include directory a library exports.
function(dravin_library folder)
  cmake_parse_arguments(L "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(dravin_${folder} STATIC ${srcs})
  target_include_directories(dravin_${folder} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(dravin_${folder} PUBLIC ${L_DEPS})
  dravin_warnings(dravin_${folder})
endfunction()

# dravin_tests(<folder> [LIBS targets...])
# Every tst_*.cpp in the calling directory becomes one QtTest executable and one CTest test,
# named <folder>_<file>. Each run starts in a fresh temporary working directory.
function(dravin_tests folder)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(name ${src} NAME_WE)
    set(target ${folder}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${T_LIBS} dravin_testsupport Qt5::Test)
    dravin_warnings(${target})
    add_test(NAME ${target}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/run-in-tmpdir.sh $<TARGET_FILE:${target}>)
    # The time limit stops a test that hangs; it is no measure of speed. The programs that
    # start and kill many children take minutes on a machine loaded by other work beside the
    # suite, hence the ample bound.
    set_tests_properties(${target} PROPERTIES
      TIMEOUT 900
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC;LC_ALL=C.UTF-8;DRAVIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endforeach()
endfunction()
