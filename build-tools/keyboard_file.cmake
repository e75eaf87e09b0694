# \KALVO\KB_US.KKB, generated from the readable table console/kb_us.layout.
add_executable(mkkbd ${CMAKE_CURRENT_SOURCE_DIR}/mkkbd.cpp)

set(KALVO_KEYBOARD_TABLE ${CMAKE_SOURCE_DIR}/console/kb_us.layout)
set(KALVO_KEYBOARD_FILE ${KALVO_DRIVE_DIR}/KALVO/KB_US.KKB)

add_custom_command(
  OUTPUT ${KALVO_KEYBOARD_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KALVO_DRIVE_DIR}/KALVO
  COMMAND mkkbd ${KALVO_KEYBOARD_TABLE} ${KALVO_KEYBOARD_FILE}
  DEPENDS mkkbd ${KALVO_KEYBOARD_TABLE}
  COMMENT "Generating KALVO/KB_US.KKB from console/kb_us.layout")
add_custom_target(keyboard_file DEPENDS ${KALVO_KEYBOARD_FILE})
add_dependencies(default_drive keyboard_file)
