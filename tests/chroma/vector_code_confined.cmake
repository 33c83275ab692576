# Fails unless the plug-in's vector code is all behind the dispatcher, which
# runs a function only after seeing its instruction set on the CPU:
#   AVX-512 instructions (EVEX-encoded, or on mask registers) appear only in
#     functions whose name says _AVX512 (the kernels) or avx512 (their
#     helpers, which unoptimised builds keep out of line);
#   other AVX instructions (VEX-encoded) only there or in _AVX2 / avx2 ones.
# With -DSTORES_MASKED=ON (optimised builds, whose only unmasked stores are
# spills to the stack) it also fails on a vector store in an AVX-512 function
# that is neither masked nor to the stack: those kernels store chroma words
# under masks and never write luma.
# With -DAVX512=OFF (32-bit builds) it fails if any _AVX512 code is linked in.
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<plug-in> [-DSTORES_MASKED=ON] [-DAVX512=OFF]
#         -P vector_code_confined.cmake
if(NOT DEFINED AVX512)
  set(AVX512 ON)
endif()
execute_process(COMMAND ${OBJDUMP} -d ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(function "")
set(avx2_functions 0)
set(avx512_functions 0)
set(avx512_instructions 0)
set(masked_stores 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
    set(function "${CMAKE_MATCH_1}")
    set(in_avx2 OFF)
    set(in_avx512 OFF)
    if(function MATCHES "_AVX512|avx512")
      set(in_avx512 ON)
    elseif(function MATCHES "_AVX2|avx2")
      set(in_avx2 ON)
    endif()
    if(function MATCHES "_AVX512")
      math(EXPR avx512_functions "${avx512_functions} + 1")
    elseif(function MATCHES "_AVX2")
      math(EXPR avx2_functions "${avx2_functions} + 1")
    endif()
  elseif(line MATCHES "^ *[0-9a-f]+:\t([0-9a-f ]+)\t([a-z][a-z0-9]*) *(.*)$")
    set(bytes "${CMAKE_MATCH_1}")
    set(mnemonic "${CMAKE_MATCH_2}")
    set(operands "${CMAKE_MATCH_3}")
    # Segment and address-size prefixes may precede an EVEX prefix (62).
    if(bytes MATCHES "^((26|2e|36|3e|64|65|67) )*62 " OR mnemonic MATCHES "^k")
      if(NOT in_avx512)
        message(FATAL_ERROR "AVX-512 instruction in ${function}:\n${line}")
      endif()
      math(EXPR avx512_instructions "${avx512_instructions} + 1")
    elseif(mnemonic MATCHES "^v" AND NOT in_avx512 AND NOT in_avx2)
      message(FATAL_ERROR "AVX instruction in ${function}:\n${line}")
    endif()
    if(STORES_MASKED AND in_avx512 AND mnemonic MATCHES "^v")
      # AT&T order: a memory reference last is the destination.
      string(REGEX REPLACE "({[^}]*})+$" "" destination "${operands}")
      if(destination MATCHES "\\)$")
        if(operands MATCHES "{%k[1-7]}")
          math(EXPR masked_stores "${masked_stores} + 1")
        elseif(NOT destination MATCHES "\\(%[re][sb]p[,)][^(]*$")
          message(FATAL_ERROR "unmasked vector store in ${function}:\n${line}")
        endif()
      endif()
    endif()
  endif()
endforeach()
if(avx2_functions EQUAL 0)
  message(FATAL_ERROR "no _AVX2 code in ${LIBRARY}: the check saw nothing")
endif()
if(NOT AVX512)
  # 32-bit builds never pick AVX-512, so the linker leaves its kernels out.
  if(NOT avx512_functions EQUAL 0)
    message(FATAL_ERROR "_AVX512 code in ${LIBRARY}, a build that should never pick it")
  endif()
  message(STATUS "no AVX-512 code; other AVX ones only in the ${avx2_functions} _AVX2 functions")
  return()
endif()
if(avx512_functions EQUAL 0 OR avx512_instructions EQUAL 0)
  message(FATAL_ERROR "no _AVX512 code in ${LIBRARY}: the check saw nothing")
endif()
if(STORES_MASKED AND masked_stores EQUAL 0)
  message(FATAL_ERROR "no masked store in the _AVX512 functions: the store check saw nothing")
endif()
message(STATUS "AVX-512 instructions only in the ${avx512_functions} _AVX512 functions, "
               "other AVX ones only there and in the ${avx2_functions} _AVX2 functions")
if(STORES_MASKED)
  message(STATUS "every vector store in them to memory other than the stack is masked "
                 "(${masked_stores} stores)")
endif()
