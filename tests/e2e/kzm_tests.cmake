# End-to-end tests of KZM in tmux on generated homes (included from the
# folder's CMakeLists.txt, which leaves everything out when tmux is missing).
set(kzm_test ${CMAKE_CURRENT_LIST_DIR}/kzm_maintenance_test.sh)
add_test(NAME e2e_kzm_prune COMMAND ${kzm_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> prune)
add_test(NAME e2e_kzm_compact COMMAND ${kzm_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> compact)
set_tests_properties(e2e_kzm_prune e2e_kzm_compact PROPERTIES LABELS e2e TIMEOUT 120)
