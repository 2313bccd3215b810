# Shell tests that need a Wine environment of their own (full-screen windows, the
# screensaver-running flag, Wine's virtual desktop, two screens): one executable, run
# by tests/shell/isolated-env.sh in its own Xvfb, Wine prefix and wineserver.

# The test password module, PASSWORD.CPL, in a folder of its own.
add_library(lv_test_password_module SHARED ${CMAKE_CURRENT_SOURCE_DIR}/shell/fixtures/TestPasswordModule.cpp)
set_target_properties(lv_test_password_module PROPERTIES
  PREFIX "" OUTPUT_NAME "PASSWORD" SUFFIX ".CPL"
  RUNTIME_OUTPUT_DIRECTORY ${LV_TEST_BIN_DIR}/password
  LIBRARY_OUTPUT_DIRECTORY ${LV_TEST_BIN_DIR}/password)
target_compile_options(lv_test_password_module PRIVATE ${LV_WARNINGS})
target_link_options(lv_test_password_module PRIVATE -Wl,--kill-at)

# Reads the screensaver-running flag in a fresh process.
add_executable(lv_test_saver_flag ${CMAKE_CURRENT_SOURCE_DIR}/shell/fixtures/SaverFlag.cpp)
set_target_properties(lv_test_saver_flag PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LV_TEST_BIN_DIR})

file(GLOB lv_shell_isolated_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/isolated/*.cpp)
if(lv_shell_isolated_srcs)
  # With the program's resources: the application loads the scene from its own module.
  add_executable(lv_tests_shell_isolated ${lv_shell_isolated_srcs} ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp ${LV_RESOURCE_FILES}
                                         $<TARGET_OBJECTS:lv_testsupport>)
  set_target_properties(lv_tests_shell_isolated PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LV_TEST_BIN_DIR})
  target_include_directories(lv_tests_shell_isolated PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests
                                                             ${CMAKE_CURRENT_SOURCE_DIR}/shell
                                                             ${PROJECT_SOURCE_DIR}/resources ${CMAKE_BINARY_DIR}/resources)
  target_compile_options(lv_tests_shell_isolated PRIVATE ${LV_WARNINGS})
  target_link_libraries(lv_tests_shell_isolated PRIVATE GTest::gtest GTest::gmock)
  lv_link_upto(lv_tests_shell_isolated shell)
  add_dependencies(lv_tests_shell_isolated Lumenvale lv_resources lv_test_password_module lv_test_saver_flag)

  # name: the test and its environment's folder; kind: the environment; filter: the test
  # suites that need it.
  foreach(entry "plain|plain|FullScreenSaver*:SaverProcess*:SaverUnits*:OldWindows*:ErrorScreenProcess*:DefaultSceneProcess*"
                "desktop|desktop|VirtualDesktop*" "dual|dual|TwoMonitors*" "resets|plain|DeviceResets.*OneUnit"
                "dual-resets|dual|DeviceResets.*TwoUnits")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 kind)
    list(GET parts 2 filter)
    add_test(NAME shell.isolated.${name}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell/isolated-env.sh ${CMAKE_BINARY_DIR} ${kind} ${filter} ${name})
    set_tests_properties(shell.isolated.${name} PROPERTIES LABELS shell TIMEOUT 280)
  endforeach()
  # A hundred device resets take up to about four minutes on a busy machine, and a fresh
  # clone's first run is the slowest; three tries still end well within half an hour.
  set_tests_properties(shell.isolated.resets shell.isolated.dual-resets PROPERTIES TIMEOUT 450)
endif()

# Damaged scenes in copies of the built saver (tools/damaged-scenes.sh); CI runs ten.
add_executable(lv_damaged_scenes ${PROJECT_SOURCE_DIR}/tools/damaged-scenes.cpp $<TARGET_OBJECTS:lv_testsupport>)
set_target_properties(lv_damaged_scenes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LV_TEST_BIN_DIR})
target_include_directories(lv_damaged_scenes PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(lv_damaged_scenes PRIVATE ${LV_WARNINGS})
target_link_libraries(lv_damaged_scenes PRIVATE GTest::gtest GTest::gmock)
lv_link_upto(lv_damaged_scenes shell)
add_dependencies(lv_damaged_scenes Lumenvale lv_resources lv_test_saver_flag)
add_test(NAME shell.damaged-scenes COMMAND bash ${PROJECT_SOURCE_DIR}/tools/damaged-scenes.sh ${CMAKE_BINARY_DIR} 10)
set_tests_properties(shell.damaged-scenes PROPERTIES LABELS shell TIMEOUT 280)
