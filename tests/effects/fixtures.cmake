# A copy of the effects tests in a folder without the shared picture module
# "tarnvel.dll": the blank slide is tested there in a child process.
if(TARGET lv_tests_effects)
  add_custom_command(TARGET lv_tests_effects POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LV_TEST_BIN_DIR}/no-tarnvel
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:lv_tests_effects> ${LV_TEST_BIN_DIR}/no-tarnvel/
    VERBATIM)
endif()

# The meshes of the document fixtures (quad.x) are read by the array draw tests.
if(TARGET lv_tests_effects AND TARGET lv_document_fixtures)
  add_dependencies(lv_tests_effects lv_document_fixtures)
endif()
