# Fixtures of the document tests: pictures made by ImageMagick, two picture modules
# ("tarnvel.dll" without code, "lvmarker.dll" with a DllMain that leaves a marker file),
# the test executable's own "DDS" pictures, and the .X meshes.
set(lv_docfix_src ${CMAKE_CURRENT_LIST_DIR}/fixtures)
set(lv_docfix_gen ${CMAKE_CURRENT_BINARY_DIR}/document-fixtures)

set(lv_docfix_module_pictures
    ${lv_docfix_gen}/tarnvel5.png ${lv_docfix_gen}/tarnvel29.bmp ${lv_docfix_gen}/tarnvel31.tga
    ${lv_docfix_gen}/tarnvel34.jpg ${lv_docfix_gen}/marker31.png
    ${lv_docfix_gen}/exe2.png ${lv_docfix_gen}/exe3.png ${lv_docfix_gen}/exe7.png ${lv_docfix_gen}/exe8.png)
set(lv_docfix_files
    ${LV_TEST_BIN_DIR}/pic-png.png ${LV_TEST_BIN_DIR}/pic-jpg.jpg ${LV_TEST_BIN_DIR}/pic-bmp.bmp
    ${LV_TEST_BIN_DIR}/pic-tga.tga)

add_custom_command(
  OUTPUT ${lv_docfix_module_pictures} ${lv_docfix_files}
  COMMAND sh ${lv_docfix_src}/make-pictures.sh ${lv_docfix_gen} ${LV_TEST_BIN_DIR}
  DEPENDS ${lv_docfix_src}/make-pictures.sh
  COMMENT "Document test pictures")

add_custom_command(
  OUTPUT ${LV_TEST_BIN_DIR}/quad.x ${LV_TEST_BIN_DIR}/tetra.x
  COMMAND ${CMAKE_COMMAND} -E copy ${lv_docfix_src}/quad.x ${lv_docfix_src}/tetra.x ${LV_TEST_BIN_DIR}
  DEPENDS ${lv_docfix_src}/quad.x ${lv_docfix_src}/tetra.x)

# A module of resources only: no code, no entry point.
add_custom_command(
  OUTPUT ${LV_TEST_BIN_DIR}/tarnvel.dll
  COMMAND ${CMAKE_RC_COMPILER} -I ${lv_docfix_gen} -I ${lv_docfix_src} -O coff
          ${lv_docfix_src}/tarnvel.rc ${lv_docfix_gen}/tarnvel.res.o
  COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${LV_TEST_BIN_DIR}/tarnvel.dll
          ${lv_docfix_gen}/tarnvel.res.o
  DEPENDS ${lv_docfix_src}/tarnvel.rc ${lv_docfix_src}/quad.x ${lv_docfix_module_pictures}
  COMMENT "tarnvel.dll (test pictures)")

add_custom_command(
  OUTPUT ${LV_TEST_BIN_DIR}/lvmarker.dll
  COMMAND ${CMAKE_RC_COMPILER} -I ${lv_docfix_gen} -I ${lv_docfix_src} -O coff
          ${lv_docfix_src}/lvmarker.rc ${lv_docfix_gen}/lvmarker.res.o
  COMMAND ${CMAKE_C_COMPILER} -shared -O2 -Wall -o ${LV_TEST_BIN_DIR}/lvmarker.dll
          ${lv_docfix_src}/lvmarker.c ${lv_docfix_gen}/lvmarker.res.o -static-libgcc
  DEPENDS ${lv_docfix_src}/lvmarker.rc ${lv_docfix_src}/lvmarker.c ${lv_docfix_src}/tetra.x
          ${lv_docfix_module_pictures}
  COMMENT "lvmarker.dll (test module with a DllMain marker)")

add_custom_target(lv_document_fixtures
  DEPENDS ${lv_docfix_files} ${LV_TEST_BIN_DIR}/quad.x ${LV_TEST_BIN_DIR}/tetra.x
          ${LV_TEST_BIN_DIR}/tarnvel.dll ${LV_TEST_BIN_DIR}/lvmarker.dll)

if(TARGET lv_tests_document)
  add_dependencies(lv_tests_document lv_document_fixtures)
  # The executable's own "DDS" pictures, found in the main module as the saver finds its own.
  set(lv_docfix_exe_rc ${lv_docfix_src}/testexe.rc)
  target_sources(lv_tests_document PRIVATE ${lv_docfix_exe_rc})
  set_source_files_properties(${lv_docfix_exe_rc} PROPERTIES
    OBJECT_DEPENDS "${lv_docfix_module_pictures}"
    INCLUDE_DIRECTORIES "${lv_docfix_gen}")
endif()
