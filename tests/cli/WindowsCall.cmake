# linkor.exe call under Wine against the Linux demo server that
# scripts/windows/test.sh started: signs on with the codes in the
# environment and echoes, or, with codes the server refuses, fails and says so.
#   cmake -DEMULATOR=COMMAND|ARG... -DPROGRAM=... -DPORT=... -DCODES=... -DEXPECT=echo|refused
#         -DREGISTRY=DIR -P WindowsCall.cmake
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(ENV{LINKOR_ACCESS_VERIFY} "${CODES}")
set(ENV{LINKOR_REGISTRY_DIR} "${REGISTRY}")
execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} call --server 127.0.0.1 --port ${PORT}
            --context "ZQR LINKOR EXAMPLE" "ZQR EXAMPLE ECHO STRING" "Hello from Wine"
    INPUT_FILE /dev/null
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    TIMEOUT 120)
if(EXPECT STREQUAL "echo")
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "Hello from Wine\n")
        message(FATAL_ERROR "linkor call gave exit ${rc}, output [${out}], errors [${err}]; "
                            "is the demo server on 127.0.0.1:${PORT} (scripts/windows/test.sh starts it)?")
    endif()
else()
    if(rc EQUAL 0 OR NOT out STREQUAL "" OR err STREQUAL "")
        message(FATAL_ERROR "refused codes gave exit ${rc}, output [${out}], errors [${err}]")
    endif()
endif()
