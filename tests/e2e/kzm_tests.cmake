# End-to-end tests of KZM in tmux on generated homes (included from the
# folder's CMakeLists.txt, which leaves everything out when tmux is missing).
set(kzm_test ${CMAKE_CURRENT_LIST_DIR}/kzm_maintenance_test.sh)
add_test(NAME e2e_kzm_prune COMMAND ${kzm_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> prune)
add_test(NAME e2e_kzm_compact COMMAND ${kzm_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> compact)
add_test(NAME e2e_kzm_chain_error
         COMMAND ${kzm_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> chain_error)
add_test(NAME e2e_kzm_small_terminal
         COMMAND ${kzm_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> small_terminal)
set_tests_properties(e2e_kzm_prune e2e_kzm_compact e2e_kzm_chain_error e2e_kzm_small_terminal
                     PROPERTIES LABELS e2e TIMEOUT 120)
set(kzm_kill_test ${CMAKE_CURRENT_LIST_DIR}/kzm_kill_test.sh)
add_test(NAME e2e_kzm_kill_compact
         COMMAND ${kzm_kill_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> compact)
add_test(NAME e2e_kzm_kill_prune COMMAND ${kzm_kill_test} $<TARGET_FILE:KZM> $<TARGET_FILE:kzgen> prune)
set_tests_properties(e2e_kzm_kill_compact e2e_kzm_kill_prune
                     PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)
