# Node-API addons for Windows.
#
# Every Node-API import is taken from "node.exe" and delay-loaded; the
# hook in src/audio/host_binding_win.cpp points the loader at the hosting
# executable, whatever it is called.
set(NODE_API_HEADERS_DIR ${CMAKE_SOURCE_DIR}/node_modules/node-api-headers)
set(NODE_ADDON_API_DIR ${CMAKE_SOURCE_DIR}/node_modules/node-addon-api)
set(NODE_API_DELAY_LIB ${CMAKE_BINARY_DIR}/libnode_api_delay.a)

add_custom_command(
  OUTPUT ${NODE_API_DELAY_LIB}
  COMMAND ${CMAKE_DLLTOOL} -d ${NODE_API_HEADERS_DIR}/def/node_api.def -y ${NODE_API_DELAY_LIB}
  DEPENDS ${NODE_API_HEADERS_DIR}/def/node_api.def
  COMMENT "Delay-load import library for the host's Node-API")
add_custom_target(node_api_delay_lib DEPENDS ${NODE_API_DELAY_LIB})

# add_node_addon(name sources...): builds addons/<name>.node
function(add_node_addon name)
  add_library(${name} SHARED ${ARGN} ${CMAKE_SOURCE_DIR}/src/audio/host_binding_win.cpp)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".node"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/addons
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/addons)
  target_include_directories(${name} PRIVATE ${NODE_API_HEADERS_DIR}/include)
  target_compile_definitions(${name} PRIVATE NAPI_VERSION=8 BUILDING_NODE_EXTENSION)
  add_dependencies(${name} node_api_delay_lib)
  target_link_libraries(${name} PRIVATE ${NODE_API_DELAY_LIB} delayimp)
endfunction()
