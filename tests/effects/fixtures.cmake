# A copy of the effects tests in a folder without the shared picture module
# "tarnvel.dll": the blank slide is tested there in a child process.
if(TARGET lv_tests_effects)
  add_custom_command(TARGET lv_tests_effects POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LV_TEST_BIN_DIR}/no-tarnvel
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:lv_tests_effects> ${LV_TEST_BIN_DIR}/no-tarnvel/
    VERBATIM)
endif()

# The flame pictures ("DDS" 7 and 8) in the test executable itself.
if(TARGET lv_tests_effects)
  set(lv_fxfix_src ${CMAKE_CURRENT_LIST_DIR}/fixtures)
  set(lv_fxfix_gen ${CMAKE_CURRENT_BINARY_DIR}/effects-fixtures)
  set(lv_fxfix_flames ${lv_fxfix_gen}/flame7.png ${lv_fxfix_gen}/flame8.png)
  add_custom_command(
    OUTPUT ${lv_fxfix_flames}
    COMMAND sh ${lv_fxfix_src}/make-flame-pictures.sh ${lv_fxfix_gen}
    DEPENDS ${lv_fxfix_src}/make-flame-pictures.sh
    COMMENT "Effects test flame pictures")
  add_custom_target(lv_effects_flame_pictures DEPENDS ${lv_fxfix_flames})
  add_dependencies(lv_tests_effects lv_effects_flame_pictures)
  set(lv_fxfix_flames_rc ${lv_fxfix_src}/flames.rc)
  target_sources(lv_tests_effects PRIVATE ${lv_fxfix_flames_rc})
  set_source_files_properties(${lv_fxfix_flames_rc} PROPERTIES
    OBJECT_DEPENDS "${lv_fxfix_flames}"
    INCLUDE_DIRECTORIES "${lv_fxfix_gen}")
endif()

# The lake's ripple picture ("DDS" 2) in the test executable itself.
if(TARGET lv_tests_effects)
  set(lv_fxfix_lake_rc ${CMAKE_CURRENT_LIST_DIR}/fixtures/lake-ripples.rc)
  target_sources(lv_tests_effects PRIVATE ${lv_fxfix_lake_rc})
  set_source_files_properties(${lv_fxfix_lake_rc} PROPERTIES
    OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/pictures/lake-ripples.tga"
    INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/resources/pictures")
endif()

# The meshes of the document fixtures (quad.x) are read by the array draw tests.
if(TARGET lv_tests_effects AND TARGET lv_document_fixtures)
  add_dependencies(lv_tests_effects lv_document_fixtures)
endif()
