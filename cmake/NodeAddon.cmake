# Node-API addons: add_node_addon(name sources...) builds addons/<name>.node
# from the sources, the module entry points of src/addon/ and the helpers
# there (node_addon_support), against node_modules/node-api-headers.
#
# Windows: a DLL whose Node-API imports are taken from "node.exe" and
# delay-loaded; the hook in src/addon/host_binding_win.cpp points the
# loader at the hosting executable, whatever it is called.
#
# Elsewhere: a plain shared module whose Node-API symbols stay undefined
# and resolve from the process that loads it; only the two entry points
# are exported.
set(NODE_API_HEADERS_DIR ${CMAKE_SOURCE_DIR}/node_modules/node-api-headers)
set(NODE_ADDON_API_DIR ${CMAKE_SOURCE_DIR}/node_modules/node-addon-api)
set(NODE_ADDON_SOURCE_DIR ${CMAKE_SOURCE_DIR}/src/addon)

if(WIN32)
  set(NODE_API_DELAY_LIB ${CMAKE_BINARY_DIR}/libnode_api_delay.a)
  add_custom_command(
    OUTPUT ${NODE_API_DELAY_LIB}
    COMMAND ${CMAKE_DLLTOOL} -d ${NODE_API_HEADERS_DIR}/def/node_api.def -y ${NODE_API_DELAY_LIB}
    DEPENDS ${NODE_API_HEADERS_DIR}/def/node_api.def
    COMMENT "Delay-load import library for the host's Node-API")
  add_custom_target(node_api_delay_lib DEPENDS ${NODE_API_DELAY_LIB})
endif()

function(add_node_addon name)
  if(WIN32)
    add_library(${name} SHARED ${ARGN} ${NODE_ADDON_SOURCE_DIR}/module_entry.cpp
      ${NODE_ADDON_SOURCE_DIR}/host_binding_win.cpp)
    add_dependencies(${name} node_api_delay_lib)
    # After the helpers, which call Node-API too.
    target_link_libraries(${name} PRIVATE node_addon_support ${NODE_API_DELAY_LIB} delayimp)
  else()
    add_library(${name} MODULE ${ARGN} ${NODE_ADDON_SOURCE_DIR}/module_entry.cpp)
    set_target_properties(${name} PROPERTIES
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${name} PRIVATE node_addon_support)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".node"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/addons
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/addons)
endfunction()
