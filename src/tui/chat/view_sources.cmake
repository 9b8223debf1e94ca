# Chat view: session records, streaming text, history, tool lines, layout.
set(DOZURAZI_CHAT_VIEW_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/history.cpp
    ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scrollbar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/streaming.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_lines.cpp)
