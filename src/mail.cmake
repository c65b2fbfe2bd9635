# Targets of this area; included from the parent CMakeLists.txt.

# The SMTP layer and the widget-free logic of the pending request dispatcher.
add_library(corvana_mail STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MailAddress.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MailMessage.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MimeEncoding.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MimeEncoding.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MimeBuilder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/MimeBuilder.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/SmtpSettings.h
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/SmtpClient.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/platform/SmtpClient.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/MailConfig.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/MailConfig.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/PhysicianRequest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/PhysicianRequest.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/RequestMails.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/RequestMails.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/UserRequestSender.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/UserRequestSender.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/DispatchSource.h
    ${CMAKE_CURRENT_SOURCE_DIR}/data/RequestDispatcher.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/data/RequestDispatcher.h
)
target_link_libraries(corvana_mail PUBLIC corvana_core PRIVATE CURL::libcurl)
