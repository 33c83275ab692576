# Reads quorvel.exe with objdump and fails unless users can run it as it is:
# a 64-bit Windows console program that imports Windows system DLLs only (no
# compiler runtime DLLs beside it).
#
# cmake -DOBJDUMP=<objdump> -DEXE=<file> -P inspect_exe.cmake

foreach(var OBJDUMP EXE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed (${rc})")
endif()

set(problems "")
if(NOT headers MATCHES "file format pei-x86-64\n")
  string(APPEND problems "\n  not a 64-bit Windows program")
endif()
if(NOT headers MATCHES "\nSubsystem\t+00000003\t")
  string(APPEND problems "\n  not a console program (subsystem 3)")
endif()
string(REGEX MATCHALL "\tDLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "\tDLL Name: " "")
if(NOT imports)
  string(APPEND problems "\n  no import table found")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|shell32|api-ms-win-[a-z0-9-]+)\\.dll$")
    string(APPEND problems "\n  imports ${dll}, which is not a Windows system DLL")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${EXE}:${problems}")
endif()
list(JOIN imports ", " import_list)
message(STATUS "${EXE}: 64-bit console program, imports ${import_list}")
