# chat view tests
dozurazi_test(chat_view_tests
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_history_test.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/view_layout_test.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/view_model_test.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/view_streaming_test.cpp
                      ${CMAKE_CURRENT_LIST_DIR}/view_tool_lines_test.cpp
              LIBS dozurazi_chat)
