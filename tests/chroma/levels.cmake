# The plug-in's whole suite once more at each lower level of kernels it ships,
# capped through QUORVEL_CPU, so every level runs through the export.
set(quorvel_levels c sse2)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND quorvel_levels avx2)
endif()
foreach(level IN LISTS quorvel_levels)
  add_test(NAME plugin_through_export_${level} COMMAND quorvel_tests
           WORKING_DIRECTORY ${plugin_tests_folder})
  set_tests_properties(plugin_through_export_${level} PROPERTIES ENVIRONMENT QUORVEL_CPU=${level})
endforeach()

# The cap takes effect: seen in the instructions qemu executes (not in
# sanitizer builds, whose shadow memory qemu cannot map).
if(WIN32 OR QUORVEL_SANITIZE OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_program(QUORVEL_QEMU qemu-i386)
else()
  find_program(QUORVEL_QEMU qemu-x86_64)
endif()
if(NOT QUORVEL_QEMU)
  return()
endif()
# qemu's "max" CPU has AVX2 and no AVX-512: unknown names leave no cap.
foreach(cap_expect c:c sse2:sse2 SSE2:sse2 avx2:avx2 avx512:avx2 pentium:avx2)
  string(REPLACE ":" ";" pair ${cap_expect})
  list(GET pair 0 cap)
  list(GET pair 1 expect)
  add_test(NAME level_cap_${cap}
    COMMAND ${CMAKE_COMMAND} -DQEMU=${QUORVEL_QEMU} -DPROGRAM=$<TARGET_FILE:quorvel_tests>
            -DCAP=${cap} -DEXPECT=${expect} -DLOG=${CMAKE_CURRENT_BINARY_DIR}/level_cap_${cap}.log
            -P ${CMAKE_CURRENT_SOURCE_DIR}/chroma/level_cap_takes_effect.cmake)
endforeach()
