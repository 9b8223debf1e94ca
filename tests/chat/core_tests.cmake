# chat core tests: the update loop, the stream turn, slash commands and login.
if(TARGET dozurazi_mock_service)
  dozurazi_test(chat_core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_update_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/core_stream_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/core_slash_test.cpp
    LIBS dozurazi_chat dozurazi_mock_service nlohmann_json::nlohmann_json)
endif()

# The real binary on a real terminal against the mock service, through tmux.
if(TARGET dozurazi-mock-service AND TARGET dozurazi)
  add_test(NAME chat_tmux_test
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/chat_tmux_test.sh $<TARGET_FILE:dozurazi>
                   $<TARGET_FILE:dozurazi-mock-service>)
  set_tests_properties(chat_tmux_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90)
endif()
