# chat view tests
dozurazi_test(chat_view_tests
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_history_test.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/view_streaming_test.cpp
              LIBS dozurazi_chat)
