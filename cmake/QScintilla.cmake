# QScintilla for Qt 6 has no CMake configuration or pkg-config file: the
# imported target lm_qscintilla wraps the library and its headers
# (#include <Qsci/qsciscintilla.h>). Include this file where it is needed.
if(NOT TARGET lm_qscintilla)
  find_path(QSCI_INCLUDE_DIR Qsci/qsciscintilla.h PATH_SUFFIXES x86_64-linux-gnu/qt6 qt6 REQUIRED)
  find_library(QSCI_LIBRARY qscintilla2_qt6 REQUIRED)
  add_library(lm_qscintilla UNKNOWN IMPORTED GLOBAL)
  set_target_properties(lm_qscintilla PROPERTIES
    IMPORTED_LOCATION ${QSCI_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QSCI_INCLUDE_DIR})
  target_link_libraries(lm_qscintilla INTERFACE Qt6::Widgets Qt6::PrintSupport)
endif()
