# chat core tests: the update loop, the stream turn, slash commands and login.
if(TARGET dozurazi_mock_service)
  dozurazi_test(chat_core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_update_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/core_stream_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/core_slash_test.cpp
    LIBS dozurazi_chat dozurazi_mock_service nlohmann_json::nlohmann_json)
endif()
