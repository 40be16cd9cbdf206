# The front end compiled into the program: the build runs the front end's own
# build (when ui/ exists) into the build folder, then compresses every file
# of its output with brotli into a generated C++ table (library qs_assets).
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
add_executable(qs_embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets/embed_assets.cpp)
target_link_libraries(qs_embed_assets PRIVATE PkgConfig::BROTLIENC)

# qs_embed_folder(<output .cpp> <folder> <function> <depends...>)
function(qs_embed_folder output folder function)
  add_custom_command(
    OUTPUT ${output}
    COMMAND qs_embed_assets ${folder} ${output} ${function}
    DEPENDS qs_embed_assets ${ARGN}
    COMMENT "Embedding ${folder}"
    VERBATIM)
endfunction()

set(QS_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
if(EXISTS ${QS_UI_DIR}/package.json)
  find_program(NPM npm REQUIRED)
  # Every source of the front end, without what npm and its builds write.
  file(GLOB ui_top LIST_DIRECTORIES true ${QS_UI_DIR}/*)
  set(ui_inputs "")
  foreach(entry IN LISTS ui_top)
    get_filename_component(name ${entry} NAME)
    if(name MATCHES "^(node_modules|dist|test-results|coverage)$" OR name MATCHES "\\.tsbuildinfo$")
      continue()
    endif()
    if(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE sub CONFIGURE_DEPENDS ${entry}/*)
      list(APPEND ui_inputs ${sub})
    else()
      list(APPEND ui_inputs ${entry})
    endif()
  endforeach()
  set(QS_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
  set(ui_stamp ${CMAKE_BINARY_DIR}/ui-dist.stamp)
  add_custom_command(
    OUTPUT ${ui_stamp}
    COMMAND ${NPM} run build --silent -- --outDir ${QS_UI_DIST} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${ui_stamp}
    WORKING_DIRECTORY ${QS_UI_DIR}
    DEPENDS ${ui_inputs}
    COMMENT "Building the front end"
    VERBATIM)
  set(ui_deps ${ui_stamp})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QS_UI_DIR}/package.json)
else()
  # No front end yet: serve the test page so the shell still has something.
  set(QS_UI_DIST ${CMAKE_SOURCE_DIR}/tests/app/fixture_site)
  file(GLOB_RECURSE ui_deps CONFIGURE_DEPENDS ${QS_UI_DIST}/*)
  # Configure again once the front end arrives.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR})
endif()

set(assets_cpp ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
qs_embed_folder(${assets_cpp} ${QS_UI_DIST} qs::app::embedded_assets ${ui_deps})
add_library(qs_assets STATIC ${assets_cpp})
target_link_libraries(qs_assets PUBLIC qs_app)
