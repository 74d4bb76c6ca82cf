# Parsing the headers of Qt, GoogleTest and the standard library is most of the compile time of
# every file (Debug with sanitizers: about two thirds). Each target precompiles those it uses
# once: cmake/precompiled.h through the warnings module that every target links, and the test
# suites GoogleTest's besides (quillop_precompile_test_headers).
option(QUILLOP_PCH "Precompile the headers most files include" ON)
if(QUILLOP_PCH)
  target_precompile_headers(quillop_warnings INTERFACE "${PROJECT_SOURCE_DIR}/cmake/precompiled.h")
endif()

function(quillop_precompile_test_headers target)
  if(QUILLOP_PCH)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()
