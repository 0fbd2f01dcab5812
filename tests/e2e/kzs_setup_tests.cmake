# End-to-end tests of KZS in tmux (included from the folder's CMakeLists.txt,
# which leaves everything out when tmux is missing).
set(kzs_test ${CMAKE_CURRENT_LIST_DIR}/kzs_setup_test.sh)
set(kzs_fixtures ${PROJECT_SOURCE_DIR}/tests/fixtures)
add_test(NAME e2e_kzs_fresh_files COMMAND ${kzs_test} $<TARGET_FILE:KZS> ${kzs_fixtures} fresh)
add_test(NAME e2e_kzs_leave_without_saving
         COMMAND ${kzs_test} $<TARGET_FILE:KZS> ${kzs_fixtures} kept $<TARGET_FILE:kzgen>)
foreach(scenario dumb_terminal no_colour signals)
  add_test(NAME e2e_kzs_${scenario} COMMAND ${kzs_test} $<TARGET_FILE:KZS> ${kzs_fixtures} ${scenario})
endforeach()
set_tests_properties(e2e_kzs_fresh_files e2e_kzs_leave_without_saving e2e_kzs_dumb_terminal
                     e2e_kzs_no_colour e2e_kzs_signals PROPERTIES LABELS e2e TIMEOUT 60)
