# One warnings policy for every target of the project.
add_library(quillop_warnings INTERFACE)
target_compile_options(quillop_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(QUILLOP_WERROR)
  target_compile_options(quillop_warnings INTERFACE -Werror)
endif()
