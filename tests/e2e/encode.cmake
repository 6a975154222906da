# The bundled encoders, on their own and started by vantrel in command-line mode; the installed desktop files and
# the Debian package.
add_executable(vantrel_e2e_encode_tests ${CMAKE_CURRENT_LIST_DIR}/EncodeTest.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/EncodeSupport.cpp)
target_link_libraries(vantrel_e2e_encode_tests PRIVATE vantrel_e2e_cli_run vantrel_test_lock PkgConfig::SNDFILE
                                               vantrel_test_main)
target_compile_definitions(vantrel_e2e_encode_tests PRIVATE VANTREL_L3ENC="$<TARGET_FILE:vantrel-l3enc>"
                                                            VANTREL_TOMPG="$<TARGET_FILE:vantrel-tompg>")
add_dependencies(vantrel_e2e_encode_tests vantrel vantrel-l3enc vantrel-tompg)
gtest_discover_tests(vantrel_e2e_encode_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)

# The bundled encoders cutting an input into chunks on several threads and joining the frames.
add_executable(vantrel_e2e_parallel_encode_tests ${CMAKE_CURRENT_LIST_DIR}/ParallelEncodeTest.cpp
                                                 ${CMAKE_CURRENT_LIST_DIR}/EncodeSupport.cpp)
target_link_libraries(vantrel_e2e_parallel_encode_tests PRIVATE vantrel_encoder_core vantrel_e2e_cli_run
                                                        PkgConfig::SNDFILE vantrel_test_main)
target_compile_definitions(vantrel_e2e_parallel_encode_tests PRIVATE VANTREL_L3ENC="$<TARGET_FILE:vantrel-l3enc>"
                                                                     VANTREL_TOMPG="$<TARGET_FILE:vantrel-tompg>")
add_dependencies(vantrel_e2e_parallel_encode_tests vantrel-l3enc vantrel-tompg)
gtest_discover_tests(vantrel_e2e_parallel_encode_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)

# Inputs that change during the encode or whose header lies, partly through the encoders' own library, so that a
# change can come at a known moment.
add_executable(vantrel_e2e_encoder_input_tests ${CMAKE_CURRENT_LIST_DIR}/EncoderInputTest.cpp
                                               ${CMAKE_CURRENT_LIST_DIR}/EncodeSupport.cpp)
target_link_libraries(vantrel_e2e_encoder_input_tests PRIVATE vantrel_encoder_core vantrel_e2e_cli_run
                                                      PkgConfig::SNDFILE vantrel_test_main)
target_compile_definitions(vantrel_e2e_encoder_input_tests PRIVATE VANTREL_L3ENC="$<TARGET_FILE:vantrel-l3enc>")
add_dependencies(vantrel_e2e_encoder_input_tests vantrel-l3enc)
gtest_discover_tests(vantrel_e2e_encoder_input_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)

vantrel_test(e2e.EncoderInterrupted TIMEOUT 90 NEEDS sox setpriv
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/encode-interrupted.sh $<TARGET_FILE:vantrel-l3enc>
                     $<TARGET_FILE:vantrel-console>)

# Installs the whole build tree and packages it: every target must be built, as scripts/test does.
vantrel_test(e2e.InstallAndDebianPackage TIMEOUT 300 NEEDS desktop-file-validate appstreamcli groff file
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/encode-install.sh ${PROJECT_BINARY_DIR})

# The window module found from an installed program in another layout, on a private X server.
vantrel_test(e2e.InstallLayout TIMEOUT 600 NEEDS Xvfb cc
             COMMAND ${VANTREL_WITH_XVFB} bash ${CMAKE_CURRENT_LIST_DIR}/install-layout.sh ${PROJECT_SOURCE_DIR}
                     ${PROJECT_BINARY_DIR} $<IF:$<BOOL:${VANTREL_SANITIZE}>,ON,OFF>)

# The bundled encoders carrying a WAV's own strings into an ID3v2 tag, on one thread and in chunks.
add_executable(vantrel_e2e_wave_tags_tests ${CMAKE_CURRENT_LIST_DIR}/WaveTagsTest.cpp
                                           ${CMAKE_CURRENT_LIST_DIR}/EncodeSupport.cpp)
target_link_libraries(vantrel_e2e_wave_tags_tests PRIVATE vantrel_e2e_cli_run PkgConfig::SNDFILE vantrel_test_main)
target_compile_definitions(vantrel_e2e_wave_tags_tests PRIVATE VANTREL_L3ENC="$<TARGET_FILE:vantrel-l3enc>"
                                                               VANTREL_TOMPG="$<TARGET_FILE:vantrel-tompg>")
add_dependencies(vantrel_e2e_wave_tags_tests vantrel-l3enc vantrel-tompg)
gtest_discover_tests(vantrel_e2e_wave_tags_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
