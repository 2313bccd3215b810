# A copy of the effects tests in a folder without the shared picture module
# "tarnvel.dll": the blank slide is tested there in a child process.
if(TARGET lv_tests_effects)
  add_custom_command(TARGET lv_tests_effects POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LV_TEST_BIN_DIR}/no-tarnvel
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:lv_tests_effects> ${LV_TEST_BIN_DIR}/no-tarnvel/
    VERBATIM)
endif()

# The lake's ripple picture ("DDS" 2) in the test executable itself.
if(TARGET lv_tests_effects)
  set(lv_fxfix_lake_rc ${CMAKE_CURRENT_LIST_DIR}/fixtures/lake-ripples.rc)
  target_sources(lv_tests_effects PRIVATE ${lv_fxfix_lake_rc})
  set_source_files_properties(${lv_fxfix_lake_rc} PROPERTIES
    OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/pictures/lake-ripples.tga"
    INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/resources/pictures")
endif()
