# `cpack -G DEB` in the build folder: one package with the program, its modules, the console, both encoders and the
# desktop files. dpkg-shlibdeps derives the library dependencies from the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "The Vantrel developers <maintainers@vantrel.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinned front end for the L3ENC and TOMPG MP3 encoders")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Vantrel turns WAV files into MP3 files by starting a command-line encoder, L3ENC or TOMPG, with the bitrate "
    "and samplerate chosen in its window; opened on a WAV file it encodes it at once. Two encoders that take the "
    "same command lines, vantrel-l3enc and vantrel-tompg (libsndfile and LAME), come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its window-system plugin at run time, so no library dependency names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# A click on the ready notification opens the MP3 with xdg-open; without it the click does nothing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Windows encoders run through Wine; the old 32-bit ones also need Wine's 32-bit half.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine, wine32")

include(CPack)
