# Every area of src/ is one library of the files directly in its folder
# (static, or shared when KV_SHARED_AREAS is on); its Qt forms, when it has any, are a second library built from its
# forms/ subfolder. Files ending in _main.cpp are program entry points and
# stay out of the libraries. New source files are picked up on the next build.

function(kv_area_sources out dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The test build links its many test programs against shared area libraries:
# each static copy of the sanitized code made every test program tens of
# megabytes. A shared library must still resolve every symbol from the areas
# it names, so an include from an area above fails to link either way.
if(KV_SHARED_AREAS)
  set(KV_AREA_LIBRARY_KIND SHARED)
else()
  set(KV_AREA_LIBRARY_KIND STATIC)
endif()

function(kv_refuse_undefined_symbols target)
  if(KV_SHARED_AREAS)
    target_link_options(${target} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# kv_add_area(NAME [QT] [DEPENDS libs...])
# QT marks an area whose own files are Qt code (the main window, say).
# DEPENDS names the areas below (and outside libraries); kv_NAME links them
# and nothing else, so an include from an area above fails to link.
# kv_NAME_with_forms is the area with its forms and every form library of
# the areas below: what a program or a test of the area links.
function(kv_add_area name)
  cmake_parse_arguments(ARG "QT" "" "DEPENDS" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/src/${name}")
  kv_area_sources(core_sources "${dir}")
  # An area that has no code yet still needs one source for its library.
  # Written only when missing or changed: a new time stamp at every
  # configure would rebuild and relink every library. Only there, and kept
  # from AutoMoc, which warns of an empty file at every build.
  if(NOT core_sources)
    set(core_sources "${PROJECT_BINARY_DIR}/empty/kv_${name}_empty.cpp")
    file(CONFIGURE OUTPUT "${core_sources}" CONTENT "")
    set_source_files_properties("${core_sources}" PROPERTIES SKIP_AUTOGEN ON)
  endif()
  add_library(kv_${name} ${KV_AREA_LIBRARY_KIND} ${core_sources})
  kv_refuse_undefined_symbols(kv_${name})
  target_include_directories(kv_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(kv_${name} PUBLIC ${ARG_DEPENDS})
  set(lower_forms "")
  foreach(dep IN LISTS ARG_DEPENDS)
    if(TARGET ${dep}_with_forms)
      list(APPEND lower_forms ${dep}_with_forms)
    endif()
  endforeach()
  if(ARG_QT)
    set_target_properties(kv_${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(kv_${name} PUBLIC ${lower_forms} Qt6::Widgets Qt6::PrintSupport)
  endif()
  add_library(kv_${name}_with_forms INTERFACE)
  target_link_libraries(kv_${name}_with_forms INTERFACE kv_${name} ${lower_forms})

  kv_area_sources(form_sources "${dir}/forms")
  if(form_sources)
    add_library(kv_${name}_forms ${KV_AREA_LIBRARY_KIND} ${form_sources})
    kv_refuse_undefined_symbols(kv_${name}_forms)
    set_target_properties(kv_${name}_forms PROPERTIES AUTOMOC ON)
    target_link_libraries(kv_${name}_forms PUBLIC kv_${name} ${lower_forms} Qt6::Widgets Qt6::PrintSupport)
    target_link_libraries(kv_${name}_with_forms INTERFACE kv_${name}_forms)
  endif()
endfunction()
