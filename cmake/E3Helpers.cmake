include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CheckCycles.cmake)

# Include roots per layer, so that the compiler itself refuses a wrong-way
# include. Includes name a layer's folder first ("u3/IniFile.h",
# "framework/Form.h"), so a root is a folder of links named after layers:
# roots/<layer>/sees holds one link for each layer the layer may include, and
# roots/<layer>/own only the link to the layer itself. The idl layer is
# generated; the e3idl target carries its root.
set(E3_ROOTS ${PROJECT_BINARY_DIR}/roots)
file(REMOVE_RECURSE ${E3_ROOTS})
foreach(layer IN LISTS E3_LAYERS)
  if(layer MATCHES "^(u3|e3)$")
    set(E3_LAYER_FOLDER_${layer} ${PROJECT_SOURCE_DIR}/src/lib/${layer})
  else()
    set(E3_LAYER_FOLDER_${layer} ${PROJECT_SOURCE_DIR}/src/${layer})
  endif()
endforeach()
foreach(layer IN LISTS E3_LAYERS)
  file(MAKE_DIRECTORY ${E3_ROOTS}/${layer}/sees ${E3_ROOTS}/${layer}/own)
  foreach(seen IN LISTS allowed_${layer})
    if(DEFINED E3_LAYER_FOLDER_${seen})
      file(CREATE_LINK ${E3_LAYER_FOLDER_${seen}} ${E3_ROOTS}/${layer}/sees/${seen} SYMBOLIC)
    endif()
  endforeach()
  file(CREATE_LINK ${E3_LAYER_FOLDER_${layer}} ${E3_ROOTS}/${layer}/own/${layer} SYMBOLIC)
endforeach()

# Gives a library under src the include roots of its layer (the first folder
# of its path under src, or under src/lib): it compiles with the roots of the
# layers it may see, and its users get only its own layer's root. A user in a
# higher layer sees that layer anyway; a user outside the layers (tests,
# benchmarks, fuzzers, tools) gets, through the links, the layers of every
# library it uses, which is what their headers include.
function(e3_layer_roots name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^lib/" "" folder "${folder}")
  string(REGEX MATCH "^[^/]+" layer "${folder}")
  if(NOT layer IN_LIST E3_LAYERS)
    message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} is in no layer")
  endif()
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} PRIVATE ${E3_ROOTS}/${layer}/sees)
  endif()
  target_include_directories(${name} INTERFACE ${E3_ROOTS}/${layer}/own)
endfunction()

# One library per source folder: every .cpp in the folder belongs to it, with
# the include roots of its layer (e3_layer_roots).
function(e3_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  e3_layer_roots(${name})
  target_link_libraries(${name} ${scope} ${ARG_LIBS})
  # Remembered for the include check: which folder the library is, so that a
  # header can be traced to the library that owns it.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY E3_FOLDER_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY E3_FOLDER_OF_${name} ${folder})
endfunction()

# The project's targets under DIR and its subdirectories.
function(_e3_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _e3_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# For cmake/CheckTargets.cmake, which refuses a source that includes a header
# of a library it does not link: every library and program built from src, the
# files it owns (a folder library its whole folder, any other its listed
# sources) and the libraries whose headers it may use (those it links, and
# those they link publicly). A cycle among the libraries stops the configure
# step.
function(e3_write_target_map)
  get_property(folderLibraries GLOBAL PROPERTY E3_FOLDER_LIBRARIES)
  _e3_targets_below(${PROJECT_SOURCE_DIR} candidates)
  set(all "")
  set(text "")
  foreach(name IN LISTS candidates)
    get_target_property(type ${name} TYPE)
    get_target_property(dir ${name} SOURCE_DIR)
    if(NOT type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$" OR NOT dir MATCHES "^${PROJECT_SOURCE_DIR}/src(/|$)")
      continue()
    endif()
    list(APPEND all ${name})
    if(name IN_LIST folderLibraries)
      get_property(folder GLOBAL PROPERTY E3_FOLDER_OF_${name})
      string(APPEND text "set(E3_FOLDER_${name} ${folder})\n")
    else()
      get_target_property(sources ${name} SOURCES)
      set(stems "")
      foreach(source IN LISTS sources)
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
        if(source MATCHES "^${PROJECT_SOURCE_DIR}/src/.*\\.cpp$")
          file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
          string(REGEX REPLACE "\\.cpp$" "" stem ${source})
          list(APPEND stems ${stem})
        endif()
      endforeach()
      string(APPEND text "set(E3_STEMS_${name} ${stems})\n")
    endif()
  endforeach()
  set(cyclic "")
  foreach(name IN LISTS all)
    get_target_property(dir ${name} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${dir})
    string(REGEX REPLACE "^lib/" "" folder "${folder}")
    string(REGEX MATCH "^[^/]+" layer "${folder}")
    set(acyclic FALSE)
    if(layer IN_LIST E3_ACYCLIC_LAYERS)
      set(acyclic TRUE)
    endif()
    set(seen "")
    set(visited ${name})
    set(queue ${name})
    while(queue)
      list(POP_FRONT queue t)
      get_target_property(type ${t} TYPE)
      set(libs "")
      # The target's own links, private ones included; of the libraries it
      # reaches, only what they pass on.
      if(t STREQUAL name AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(libs ${t} LINK_LIBRARIES)
      else()
        get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
      endif()
      if(NOT libs)
        continue()
      endif()
      # Imported libraries and link-only entries give no headers of ours.
      foreach(lib IN LISTS libs)
        # A library that reaches itself back through its links is in a
        # cycle: the map lists it among its own links.
        if(lib STREQUAL name AND acyclic AND NOT name IN_LIST cyclic)
          list(APPEND cyclic ${name})
          list(APPEND seen ${name})
        endif()
        if(NOT TARGET ${lib} OR lib IN_LIST visited)
          continue()
        endif()
        get_target_property(imported ${lib} IMPORTED)
        if(imported)
          continue()
        endif()
        list(APPEND visited ${lib})
        list(APPEND queue ${lib})
        if(lib IN_LIST all)
          list(APPEND seen ${lib})
        endif()
      endforeach()
    endwhile()
    string(APPEND text "set(E3_LINKS_${name} ${seen})\n")
  endforeach()
  # Every target of the project, tests and tools too, with the targets it
  # links directly, for the cycle check.
  set(graph "")
  foreach(name IN LISTS candidates)
    get_target_property(type ${name} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      list(APPEND graph ${name})
    endif()
  endforeach()
  foreach(name IN LISTS graph)
    get_target_property(type ${name} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${name} LINK_LIBRARIES)
      if(own)
        list(APPEND libs ${own})
      endif()
    endif()
    get_target_property(passed ${name} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND libs ${passed})
    endif()
    set(direct "")
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(TARGET ${lib})
        get_target_property(aliased ${lib} ALIASED_TARGET)
        if(aliased)
          set(lib ${aliased})
        endif()
      endif()
      if(lib IN_LIST graph AND NOT lib IN_LIST direct)
        list(APPEND direct ${lib})
      endif()
    endforeach()
    set(E3_DIRECT_${name} ${direct})
    string(APPEND text "set(E3_DIRECT_${name} ${direct})\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers/targets.cmake "set(E3_TARGETS ${all})\nset(E3_GRAPH ${graph})\n${text}")
  # A cycle among the targets stops the configure step.
  e3_find_cycle("${graph}" cycle)
  if(cycle)
    message(FATAL_ERROR "Targets that link one another in a cycle: ${cycle}")
  endif()
  if(cyclic)
    message(FATAL_ERROR "Libraries that link themselves through a cycle of links: ${cyclic}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL e3_write_target_map)

# One test program per test folder: every *_test.cpp in the folder, with ctest
# label LABEL: unit (plain main), gui or e2e (whole sessions); the last two run
# under a QApplication. Tests run on Qt's offscreen platform.
function(e3_folder_tests name)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(ARG_LABEL STREQUAL "unit")
    set(main ${PROJECT_SOURCE_DIR}/tests/support/main/main_plain.cpp)
  elseif(ARG_LABEL STREQUAL "gui" OR ARG_LABEL STREQUAL "e2e")
    set(main ${PROJECT_SOURCE_DIR}/tests/support/main/main_gui.cpp)
    list(APPEND ARG_LIBS Qt6::Widgets)
  else()
    message(FATAL_ERROR "e3_folder_tests: unknown label '${ARG_LABEL}'")
  endif()
  add_executable(${name} ${sources} ${main})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} e3testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    E3_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    E3_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A libFuzzer target: fuzz/NAME/NAME.cpp defines LLVMFuzzerTestOneInput, with
# fuzz/NAME/corpus (seeds) and fuzz/NAME/crashes (reproducers kept as fixtures).
# Every build runs the seeds and reproducers through the target (ctest label
# fuzz-smoke); with E3_FUZZ the real fuzzer is built as well and gets a short
# run: a fixed seed and a fixed number of inputs from an emptied work folder, so
# that its verdict is the same on a fast machine and a slow one. RUNS sets the
# number of inputs for a target much slower or faster than most. BALANCED makes
# the seed run also check that each input, run a second time, gives back every
# heap block it takes (see fuzz/smoke_main.cpp).
function(e3_fuzz_target name)
  cmake_parse_arguments(ARG "BALANCED" "RUNS" "LIBS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  add_executable(${name}_smoke ${dir}/${name}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/smoke_main.cpp)
  target_link_libraries(${name}_smoke PRIVATE ${ARG_LIBS})
  set(balanced)
  if(ARG_BALANCED)
    set(balanced --balanced)
  endif()
  add_test(NAME fuzz.${name}.smoke COMMAND ${name}_smoke ${balanced} ${dir}/corpus ${dir}/crashes)
  set_tests_properties(fuzz.${name}.smoke PROPERTIES LABELS fuzz-smoke ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(E3_FUZZ)
    add_executable(${name}_fuzzer ${dir}/${name}.cpp)
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${ARG_LIBS})
    # New inputs go to a scratch folder in the build tree, never into the
    # sources; it starts empty on every run, as on a fresh checkout.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_test(NAME fuzz.${name}.clean
             COMMAND ${CMAKE_COMMAND} -Dwork=${work} -P ${PROJECT_SOURCE_DIR}/cmake/EmptyFolder.cmake)
    set_tests_properties(fuzz.${name}.clean PROPERTIES LABELS fuzz-smoke FIXTURES_SETUP fuzz.${name}.work)
    add_test(NAME fuzz.${name}.run
             COMMAND ${name}_fuzzer -seed=1 -runs=${ARG_RUNS} -rss_limit_mb=2048 ${work} ${dir}/corpus)
    set_tests_properties(fuzz.${name}.run PROPERTIES LABELS fuzz-smoke ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                         FIXTURES_REQUIRED fuzz.${name}.work)
  endif()
endfunction()
