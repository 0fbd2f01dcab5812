# End-to-end tests of KZS's board tree editors in tmux (included from the
# folder's CMakeLists.txt, which leaves everything out when tmux is missing).
set(kzs_board_test ${CMAKE_CURRENT_LIST_DIR}/kzs_board_tree_test.sh)
add_test(NAME e2e_kzs_board_tree_built
         COMMAND ${kzs_board_test} $<TARGET_FILE:KZS> $<TARGET_FILE:KZDEFCV> build)
add_test(NAME e2e_kzs_board_trees_generated
         COMMAND ${kzs_board_test} $<TARGET_FILE:KZS> $<TARGET_FILE:KZDEFCV> generated
                 $<TARGET_FILE:kzgen>)
set_tests_properties(e2e_kzs_board_tree_built e2e_kzs_board_trees_generated
                     PROPERTIES LABELS e2e TIMEOUT 60)
