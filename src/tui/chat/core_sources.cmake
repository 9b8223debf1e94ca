set(DOZURAZI_CHAT_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/transcript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/slash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/run.cpp)
