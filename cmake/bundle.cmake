# The application bundle laid out as the desktop platform expects it:
#   Quillop.app/Contents/Info.plist
#   Quillop.app/Contents/MacOS/<executable>
#   Quillop.app/Contents/Resources/{emoji.json,emoji-keywords.json}
set(QUILLOP_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Quillop.app)
set(QUILLOP_EXECUTABLE_NAME quillop)

configure_file(${CMAKE_SOURCE_DIR}/resources/Info.plist.in
               ${QUILLOP_BUNDLE_DIR}/Contents/Info.plist @ONLY)
foreach(file emoji.json emoji-keywords.json)
  configure_file(${CMAKE_SOURCE_DIR}/resources/${file}
                 ${QUILLOP_BUNDLE_DIR}/Contents/Resources/${file} COPYONLY)
endforeach()
# The application icon and the status item's template image, drawn for Quillop.
foreach(file AppIcon.png party-popper-template.png)
  configure_file(${CMAKE_SOURCE_DIR}/resources/${file}
                 ${QUILLOP_BUNDLE_DIR}/Contents/Resources/${file} COPYONLY)
endforeach()

# Places an executable inside the bundle.
function(quillop_bundle_executable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${QUILLOP_BUNDLE_DIR}/Contents/MacOS)
endfunction()
