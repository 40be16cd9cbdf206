# qs_area(<name> [USES <area>...] [LIBS <target>...])
#   Builds src/<name>/*.cpp into the static library qs_<name>, linked to the
#   areas it uses and to the given libraries. Every area it uses must be
#   declared before it, which keeps the graph free of cycles.
# qs_check_includes()
#   Fails the configure step when a file of an area includes a header of a
#   folder of src/ that the area does not use, directly or through the areas
#   it uses. Every include directive counts however it is written (blanks or a
#   comment around the "#", <...> or "...", a path through "..") and is
#   resolved as the compiler resolves it: a "..." name beside the including
#   file first, then under src/. A directive whose name is computed by a macro
#   cannot be resolved here and is refused.
set(QS_AREA_TARGETS "")
set(QS_AREAS "")

function(qs_area name)
  cmake_parse_arguments(A "" "" "USES;LIBS" ${ARGN})
  set(reach ${name})
  foreach(dep IN LISTS A_USES)
    if(NOT dep IN_LIST QS_AREAS)
      message(FATAL_ERROR "area ${name} uses ${dep}, which is not declared before it")
    endif()
    list(APPEND reach ${QS_AREA_REACH_${dep}})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set(QS_AREA_REACH_${name} ${reach} PARENT_SCOPE)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(qs_${name} STATIC ${sources})
  target_include_directories(qs_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(qs_${name} PUBLIC QS_APP_VERSION="${PROJECT_VERSION}")
  list(TRANSFORM A_USES PREPEND qs_ OUTPUT_VARIABLE dep_targets)
  target_link_libraries(qs_${name} PUBLIC ${dep_targets} ${A_LIBS})

  list(APPEND QS_AREAS ${name})
  set(QS_AREAS ${QS_AREAS} PARENT_SCOPE)
  list(APPEND QS_AREA_TARGETS qs_${name})
  set(QS_AREA_TARGETS ${QS_AREA_TARGETS} PARENT_SCOPE)
endfunction()

# Sets `out` to the folder of src/ that the include directive `line` of
# `file` reaches ("" for a header outside src/ or one not found), or fails
# the configure step for a directive whose name is computed.
function(qs_included_folder file line out)
  string(REGEX REPLACE "/\\*[^*]*\\*/" " " line "${line}")
  set(${out} "" PARENT_SCOPE)
  if(NOT line MATCHES "^[ \t]*(#|%:)[ \t]*include(_next)?([^A-Za-z0-9_]|$)")
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
  if(line MATCHES "^[ \t]*(#|%:)[ \t]*include(_next)?[ \t]*\"([^\"]*)\"")
    get_filename_component(here ${file} DIRECTORY)
    set(candidates ${here}/${CMAKE_MATCH_3} ${CMAKE_SOURCE_DIR}/src/${CMAKE_MATCH_3})
  elseif(line MATCHES "^[ \t]*(#|%:)[ \t]*include(_next)?[ \t]*<([^>]*)>")
    set(candidates ${CMAKE_SOURCE_DIR}/src/${CMAKE_MATCH_3})
  else()
    message(FATAL_ERROR "${rel} includes a computed name, which cannot be checked: ${line}")
  endif()
  foreach(candidate IN LISTS candidates)
    cmake_path(NORMAL_PATH candidate)
    if(EXISTS ${candidate})
      cmake_path(IS_PREFIX QS_SRC_DIR ${candidate} NORMALIZE inside)
      if(inside)
        cmake_path(RELATIVE_PATH candidate BASE_DIRECTORY ${QS_SRC_DIR} OUTPUT_VARIABLE under)
        string(REGEX REPLACE "/.*" "" folder "${under}")
        set(${out} ${folder} PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
endfunction()

function(qs_check_includes)
  set(QS_SRC_DIR ${CMAKE_SOURCE_DIR}/src)
  file(GLOB folders LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
  set(all_folders "")
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${folder})
      get_filename_component(f ${folder} NAME)
      list(APPEND all_folders ${f})
    endif()
  endforeach()
  foreach(area IN LISTS QS_AREAS)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${area}/*.h
         ${CMAKE_SOURCE_DIR}/src/${area}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} directives REGEX "^[ \t]*(#|%:)")
      foreach(line IN LISTS directives)
        qs_included_folder(${file} "${line}" folder)
        if(folder IN_LIST all_folders AND NOT folder IN_LIST QS_AREA_REACH_${area})
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
          message(FATAL_ERROR "${rel} includes ${folder}/, which area ${area} does not use")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
