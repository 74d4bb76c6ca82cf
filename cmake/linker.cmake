# Links with lld where the compiler can use it: GNU ld takes about three times as long for each
# of the many test executables, most of a build's linking time.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" QUILLOP_HAVE_LLD)
if(QUILLOP_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
