# Runs Qt's uic over every panel file: uic reads exactly the XML that Qt Designer reads and writes, so a
# panel it accepts opens in Designer. Called with -DUIC=<uic> -DPANELS=<folder>.
file(GLOB panels ${PANELS}/*.uir)
if(NOT panels)
  message(FATAL_ERROR "no panel files in ${PANELS}")
endif()
foreach(panel IN LISTS panels)
  execute_process(COMMAND ${UIC} ${panel} OUTPUT_QUIET ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${panel} is not a Designer file: ${problem}")
  endif()
endforeach()
