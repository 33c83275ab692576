# Fails if the plug-in has an AVX instruction (VEX-encoded, any register
# width) in a function whose name does not say _AVX2 (the kernels) or avx2
# (their helpers, which unoptimised builds keep out of line): only those run
# after the dispatcher has seen AVX2 on the CPU.
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<plug-in> -P avx2_confined.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(function "")
set(avx2_functions 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
    set(function "${CMAKE_MATCH_1}")
    if(function MATCHES "_AVX2")
      math(EXPR avx2_functions "${avx2_functions} + 1")
    endif()
  elseif(line MATCHES "^ +[0-9a-f]+:\t(v[a-z0-9]+) " AND NOT function MATCHES "_AVX2|avx2")
    message(FATAL_ERROR "AVX instruction in ${function}:\n${line}")
  endif()
endforeach()
if(avx2_functions EQUAL 0)
  message(FATAL_ERROR "no _AVX2 function in ${LIBRARY}: the check saw nothing")
endif()
message(STATUS "AVX instructions only in the ${avx2_functions} _AVX2 functions")
