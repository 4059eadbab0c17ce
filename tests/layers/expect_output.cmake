# Runs the layer check on the fixture tree and compares its report, line for line,
# with the expected one: every rule fires once, and the allowed includes stay quiet.
# cmake -DCHECK=... -DTREE=... -DEXPECTED=... -P expect_output.cmake
execute_process(COMMAND ${CHECK} ${TREE} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit status 1, got ${rc}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "report differs.\n--- expected\n${expected}--- got\n${out}")
endif()
