# Reads a built Windows DLL with objdump and fails unless it is what the host
# can load and users can install on their own:
#   - a PE32 DLL for i386 (PROCESSOR i686) or a PE32+ DLL for x86-64;
#   - exactly one export, by the name GetFilterTable, undecorated, and no
#     entry reachable by ordinal only;
#   - imports from Windows system DLLs only (no compiler runtime DLLs);
#   - 32-bit: ProcessFrame takes its arguments the cdecl way (the caller pops
#     them): no stdcall name decoration, every return a plain `ret`.
#
# cmake -DOBJDUMP=<objdump> -DDLL=<file> -DPROCESSOR=<i686|x86_64> -P inspect_dll.cmake

foreach(var OBJDUMP DLL PROCESSOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(problems "")
function(problem text)
  set(problems "${problems}\n  ${text}" PARENT_SCOPE)
endfunction()

function(run_objdump out)
  execute_process(COMMAND ${OBJDUMP} ${ARGN} ${DLL}
    OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} ${ARGN} ${DLL} failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_objdump(headers -p)

# The file's kind.
if(PROCESSOR MATCHES "^(i.86|x86)$")
  set(format pei-i386)
  set(magic 010b)
elseif(PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(format pei-x86-64)
  set(magic 020b)
else()
  message(FATAL_ERROR "no rule for processor ${PROCESSOR}")
endif()
if(NOT headers MATCHES "file format ${format}\n")
  string(REGEX MATCH "file format [^\n]*" found "${headers}")
  problem("expected file format ${format}, found '${found}'")
endif()
if(NOT headers MATCHES "\nMagic\t+${magic}\t")
  problem("the optional header's magic is not ${magic} (PE32 is 010b, PE32+ 020b)")
endif()
string(REGEX MATCH "\nCharacteristics 0x[0-9a-f]+\n(\t[^\n]*\n)*" characteristics "${headers}")
if(NOT characteristics MATCHES "\tDLL\n")
  problem("not marked as a DLL")
endif()

# Exports: every entry of the export address table, then the named ones.
string(REGEX MATCH "Export Address Table[ \t]+([0-9a-f]+)\n" _ "${headers}")
set(address_entries "${CMAKE_MATCH_1}")
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" _ "${headers}")
string(REGEX MATCHALL "\\] [^\n]+" named "${CMAKE_MATCH_1}")
list(TRANSFORM named REPLACE "\\] " "")
if(NOT named STREQUAL "GetFilterTable")
  problem("exports by name must be exactly GetFilterTable, found: '${named}'")
endif()
if(NOT address_entries MATCHES "^0*1$")
  problem("the export address table must hold one entry, it holds 0x${address_entries}")
endif()

# Imports: Windows' own DLLs only.
string(REGEX MATCHALL "\tDLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "\tDLL Name: " "")
if(NOT imports)
  problem("no import table found: the DLL cannot even reach KERNEL32")
endif()
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|api-ms-win-[a-z0-9-]+)\\.dll$")
    problem("imports ${dll}, which is not a Windows system DLL (link the runtime statically)")
  endif()
endforeach()

# 32-bit calling convention of the per-frame callback. A stdcall function
# would carry an @<bytes> suffix and end with `ret $8`.
if(format STREQUAL "pei-i386")
  run_objdump(symbols -t)
  string(REGEX MATCHALL "[^ \n]*quorvel12ProcessFrame[^ \n]*" callbacks "${symbols}")
  list(REMOVE_DUPLICATES callbacks)
  list(LENGTH callbacks count)
  if(NOT count EQUAL 1)
    problem("expected one ProcessFrame symbol in the symbol table, found: '${callbacks}'")
  else()
    if(callbacks MATCHES "@")
      problem("ProcessFrame carries stdcall decoration: ${callbacks}")
    endif()
    run_objdump(code -d --no-show-raw-insn --disassemble=${callbacks})
    string(REGEX MATCHALL "\t(ret|retl)[^\n]*" returns "${code}")
    if(NOT returns)
      problem("no return instruction found in ProcessFrame")
    endif()
    foreach(r IN LISTS returns)
      if(r MATCHES "\\$")
        problem("ProcessFrame pops its own arguments (${r}): not cdecl")
      endif()
    endforeach()
  endif()
endif()

if(problems)
  message(FATAL_ERROR "${DLL}:${problems}")
endif()
list(JOIN imports ", " import_list)
message(STATUS "${DLL}: ${format}, exports GetFilterTable only, imports ${import_list}")
