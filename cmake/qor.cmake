# Helpers shared by every folder's CMakeLists.txt.

# qor_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable registered with ctest.  Each run works in a fresh
# folder under the build tree and never touches the user's configuration.
function(qor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  # Test bodies are expanded assertion macros: optimising them doubles the
  # build for no gain, the code under test keeps the build's own flags.
  target_compile_options(${name} PRIVATE -O0 -g1)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${QOR_BIN_DIR}")
  # Each run gets a fresh folder under this one (see lancer_test.sh).
  set(work ${CMAKE_BINARY_DIR}/tests/work/${name})
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/lancer_test.sh ${work} $<TARGET_FILE:${name}>)
  # The sanitizers slow a program four to five times: the limit follows.
  set(limite 300)
  if(QOR_SANITIZE)
    set(limite 1200)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QOR_TEST_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;${T_ENV};${QOR_ENV_SANITIZE}"
    TIMEOUT ${limite})
endfunction()

# qor_tests_du_dossier(LIBS <targets...>)
# Every test_*.cpp of the calling folder becomes one test executable named
# after the folder and the file (tests/platform/base/test_vec.cpp ->
# platform_base_test_vec), so that adding a test never edits a shared list.
function(qor_tests_du_dossier)
  cmake_parse_arguments(T "" "" "LIBS;ENV" ${ARGN})
  file(GLOB fichiers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefixe "${rel}")
  foreach(f ${fichiers})
    get_filename_component(base ${f} NAME_WE)
    qor_test(${prefixe}_${base} SOURCES ${f} LIBS ${T_LIBS} ENV ${T_ENV})
  endforeach()
endfunction()

# qor_tests_du_programme()
# The tests of the calling folder run inside a real run of qor: each links the
# program's library and carries the program's resources (the meta-model with
# its screens, the string lists, menus and dialogs) as qor does.
function(qor_tests_du_programme)
  find_package(ZLIB REQUIRED)
  qor_tests_du_dossier(LIBS qor_modeleur_essais ZLIB::ZLIB)
  qor_metamodele(metamodele_qrs ${CMAKE_SOURCE_DIR}/modeller/resources/metamodel)
  get_property(sources_ressources GLOBAL PROPERTY QOR_SOURCES_RESSOURCES)
  file(GLOB fichiers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefixe "${rel}")
  foreach(f ${fichiers})
    get_filename_component(base ${f} NAME_WE)
    qor_resources(${prefixe}_${base} ${metamodele_qrs} ${sources_ressources})
  endforeach()
endfunction()

# qor_resources(<target> <source files...>)
# Compiles the target's resource sources (tools/rescomp, sources relative to
# the calling folder) at build time into one generated C++ source added to the
# target, which then carries its own table of resources.  The generated source
# is rebuilt when a source, a file it names (binary, bitmap) or the compiler
# changes.  Call it once per target, with all of the target's sources.
function(qor_resources cible)
  if(NOT ARGN)
    message(FATAL_ERROR "qor_resources(${cible}): no resource source given")
  endif()
  # Each module carries one table under one symbol: a static library would
  # bring a second one into whatever links it.
  get_target_property(genre ${cible} TYPE)
  if(NOT genre MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    message(FATAL_ERROR "qor_resources(${cible}): only a program or a shared library carries resources")
  endif()
  get_target_property(deja ${cible} QOR_RESSOURCES)
  if(deja)
    message(FATAL_ERROR "qor_resources(${cible}): called twice; give all the target's sources in one call")
  endif()
  set_target_properties(${cible} PROPERTIES QOR_RESSOURCES ON)
  set(sources)
  foreach(s ${ARGN})
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${abs})
  endforeach()
  set(sortie ${CMAKE_CURRENT_BINARY_DIR}/${cible}_ressources.cpp)
  add_custom_command(OUTPUT ${sortie}
    COMMAND rescomp -o ${sortie} -d ${sortie}.d ${sources}
    DEPENDS rescomp ${sources}
    DEPFILE ${sortie}.d
    COMMENT "Compiling the resources of ${cible}"
    VERBATIM)
  target_sources(${cible} PRIVATE ${sortie})
  # The base library finds the table with dlsym; an executable must export it.
  if(genre STREQUAL "EXECUTABLE")
    target_link_options(${cible} PRIVATE "LINKER:--export-dynamic-symbol=qor_ressources_module")
  endif()
endfunction()

# qor_tests_avec_module(<prefix> <module target> <folder> [SOUS_DOSSIER <name>])
# The tests <prefix>_test_* of the calling folder run from tests/<folder>,
# where the program finds a copy of the module (in <folder>/<name> when
# given).  The copy is remade whenever the module is rebuilt, not only when a
# test program relinks: a test never runs an old module.
function(qor_tests_avec_module prefixe module dossier)
  cmake_parse_arguments(T "" "SOUS_DOSSIER" "" ${ARGN})
  set(essais ${CMAKE_BINARY_DIR}/tests/${dossier})
  set(destination ${essais})
  if(T_SOUS_DOSSIER)
    set(destination ${essais}/${T_SOUS_DOSSIER})
  endif()
  # A stamp stands for the copy: an output cannot name the module's file.
  set(copie ${CMAKE_CURRENT_BINARY_DIR}/${prefixe}_copie_module.stamp)
  add_custom_command(OUTPUT ${copie}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${module}> ${destination}/
    COMMAND ${CMAKE_COMMAND} -E touch ${copie}
    DEPENDS ${module}
    COMMENT "Copying ${module} beside the tests of ${prefixe}"
    VERBATIM)
  add_custom_target(${prefixe}_copie_module ALL DEPENDS ${copie})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(t ${tests})
    get_filename_component(nom ${t} NAME_WE)
    set_target_properties(${prefixe}_${nom} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${essais})
    target_compile_definitions(${prefixe}_${nom} PRIVATE QOR_BIN_DIR="${QOR_BIN_DIR}")
    add_dependencies(${prefixe}_${nom} ${prefixe}_copie_module)
  endforeach()
endfunction()
