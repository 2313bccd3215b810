# Playback test tracks, made at build time by the committed script.
set(lv_audio_tracks
  ${LV_TEST_BIN_DIR}/tone-1000ms.mp3 ${LV_TEST_BIN_DIR}/tone-600ms.mp3
  ${LV_TEST_BIN_DIR}/tone-1000ms.wav ${LV_TEST_BIN_DIR}/tone-600ms.wav
  ${LV_TEST_BIN_DIR}/damaged.mp3)
add_custom_command(OUTPUT ${lv_audio_tracks}
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make-tracks.sh ${LV_TEST_BIN_DIR}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make-tracks.sh
  COMMENT "Audio test tracks"
  VERBATIM)
add_custom_target(lv_audio_tracks ALL DEPENDS ${lv_audio_tracks})
if(TARGET lv_tests_audio)
  add_dependencies(lv_tests_audio lv_audio_tracks)
endif()
# The runner's sound test plays them too.
if(TARGET lv_tests_effects)
  add_dependencies(lv_tests_effects lv_audio_tracks)
endif()
