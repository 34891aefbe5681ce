# cmake -DOBJDUMP=... -DADDON=... -P addon_binary.cmake
# The addon imports only Windows system DLLs directly (Node-API comes
# through delay-loading, bound to the host), and exports exactly the two
# module entries.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${ADDON} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${ADDON}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
set(system KERNEL32.DLL USER32.DLL MSVCRT.DLL)
foreach(line ${dlls})
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOUPPER "${dll}" dll)
  if(NOT dll IN_LIST system)
    message(FATAL_ERROR "imports ${dll} directly")
  endif()
endforeach()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_0-9]+" names "${table}")
list(TRANSFORM names REPLACE "^\\[ *[0-9]+\\] " "")
if(NOT names STREQUAL "napi_register_module_v1;node_api_module_get_api_version_v1")
  message(FATAL_ERROR "exports: ${names}")
endif()
message(STATUS "imports: ${dlls}; exports: ${names}")
