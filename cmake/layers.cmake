# One static library per layer, each linking only the layers below it:
#   platform <- base (the floor) <- collector, views, tools <- crawler <- app (the roof)
# Everything under a folder named ui/ is widget code and goes into the layer's
# own widget library (quill_<layer>_ui), so the core libraries never see Qt Widgets.
set(QB_LAYERS platform base collector views tools crawler app)
set(QB_BELOW_platform "")
set(QB_BELOW_base quill_platform)
set(QB_BELOW_collector quill_base)
set(QB_BELOW_views quill_base)
set(QB_BELOW_tools quill_base)
set(QB_BELOW_crawler quill_collector quill_views quill_tools)
set(QB_BELOW_app quill_crawler)
# The widget libraries: their own layer, and the widget libraries below.
set(QB_UI_LAYERS platform collector tools app)
set(QB_UI_BELOW_platform quill_platform)
set(QB_UI_BELOW_collector quill_collector quill_platform_ui)
set(QB_UI_BELOW_tools quill_tools quill_platform_ui)
set(QB_UI_BELOW_app quill_app quill_collector_ui quill_tools_ui quill_platform_ui)

configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/base/version.h @ONLY)

foreach(layer ${QB_LAYERS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/${layer}/*.cpp src/${layer}/*.h)
  list(FILTER sources EXCLUDE REGEX "/ui/")
  add_library(quill_${layer} STATIC ${sources})
  add_dependencies(quill_${layer} quill_layers)
  target_link_libraries(quill_${layer} PUBLIC ${QB_BELOW_${layer}})
  target_compile_options(quill_${layer} PRIVATE ${QB_WARNINGS})
endforeach()
target_include_directories(quill_platform PUBLIC src)
target_link_libraries(quill_platform PUBLIC Qt6::Core Qt6::Network)
target_include_directories(quill_base PUBLIC ${CMAKE_BINARY_DIR}/generated)
# The collector decodes gzip and deflate bodies.
set(QB_EXTERN_collector ZLIB::ZLIB)
target_link_libraries(quill_collector PRIVATE ${QB_EXTERN_collector})

foreach(layer ${QB_UI_LAYERS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/${layer}/ui/*.cpp src/${layer}/ui/*.h)
  add_library(quill_${layer}_ui STATIC ${sources})
  target_link_libraries(quill_${layer}_ui PUBLIC ${QB_UI_BELOW_${layer}})
  target_compile_options(quill_${layer}_ui PRIVATE ${QB_WARNINGS})
endforeach()
target_sources(quill_platform_ui PRIVATE resources/resources.qrc)
target_link_libraries(quill_platform_ui PUBLIC Qt6::Gui Qt6::Widgets Qt6::Svg)
target_sources(quill_tools_ui PRIVATE resources/help/help.qrc)

# The core alone (tests of the core link this and no widgets), and everything.
add_library(quill_core INTERFACE)
target_link_libraries(quill_core INTERFACE quill_app)
add_library(quill_gui INTERFACE)
target_link_libraries(quill_gui INTERFACE quill_app_ui)

# The linker enforces the rule: each library is linked whole into a program
# with nothing but the layers below it, so a call into a higher layer (or a
# sibling) is an undefined reference and fails the build. GNU ld's flags.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT QB_FUZZ)
  foreach(layer ${QB_LAYERS})
    set(QB_CHECK_BELOW_quill_${layer} ${QB_BELOW_${layer}} ${QB_EXTERN_${layer}})
    list(APPEND QB_CHECKED quill_${layer})
  endforeach()
  foreach(layer ${QB_UI_LAYERS})
    set(QB_CHECK_BELOW_quill_${layer}_ui ${QB_UI_BELOW_${layer}})
    list(APPEND QB_CHECKED quill_${layer}_ui)
  endforeach()
  foreach(lib ${QB_CHECKED})
    add_executable(linkcheck_${lib} cmake/linkcheck.cpp)
    set_target_properties(linkcheck_${lib} PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY linkcheck)
    add_dependencies(linkcheck_${lib} ${lib})
    target_link_libraries(linkcheck_${lib} PRIVATE
      -Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive ${QB_CHECK_BELOW_${lib}})
  endforeach()
  target_link_libraries(linkcheck_quill_platform PRIVATE Qt6::Core Qt6::Network)
  target_link_libraries(linkcheck_quill_platform_ui PRIVATE Qt6::Gui Qt6::Widgets Qt6::Svg)
endif()
