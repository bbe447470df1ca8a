# Every area of src/ is one static library of the files directly in its
# folder; its Qt forms, when it has any, are a second library built from its
# forms/ subfolder. Files ending in _main.cpp are program entry points and
# stay out of the libraries. New source files are picked up on the next build.

function(kv_area_sources out dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# kv_add_area(NAME [QT] [DEPENDS libs...])
# QT marks an area whose own files are Qt code (the main window, say).
function(kv_add_area name)
  cmake_parse_arguments(ARG "QT" "" "DEPENDS" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/src/${name}")
  kv_area_sources(core_sources "${dir}")
  # An area that has no code yet still needs one source for its library.
  set(empty "${PROJECT_BINARY_DIR}/empty/kv_${name}_empty.cpp")
  file(WRITE "${empty}" "")
  add_library(kv_${name} STATIC ${core_sources} "${empty}")
  target_include_directories(kv_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(kv_${name} PUBLIC ${ARG_DEPENDS})
  if(ARG_QT)
    set_target_properties(kv_${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(kv_${name} PUBLIC Qt6::Widgets Qt6::PrintSupport Qt6::Concurrent)
  endif()

  kv_area_sources(form_sources "${dir}/forms")
  if(form_sources)
    add_library(kv_${name}_forms STATIC ${form_sources})
    set_target_properties(kv_${name}_forms PROPERTIES AUTOMOC ON)
    target_link_libraries(kv_${name}_forms PUBLIC kv_${name} Qt6::Widgets Qt6::PrintSupport Qt6::Concurrent)
    set_property(GLOBAL APPEND PROPERTY KV_ALL_LIBRARIES kv_${name}_forms)
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_ALL_LIBRARIES kv_${name})
endfunction()
