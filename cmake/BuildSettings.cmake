# Build settings: values that differ per build or must never be written into the code as literals.
# They reach the code only through the generated header buildsettings.h.

set(PAGEMOOR_APP_VERSION "${PROJECT_VERSION}" CACHE STRING "Application version, major.minor.micro")
set(PAGEMOOR_WEB_SEARCH_URL "https://search.invalid/search/?text=" CACHE STRING
    "Web-search address for typed text; the words are appended")
set(PAGEMOOR_KIOSK_BROWSER "" CACHE STRING
    "Kiosk browser command; empty: the first of microsoft-edge, chromium found on PATH")
set(PAGEMOOR_KEYBOARD_PROGRAM "onboard" CACHE STRING "On-screen keyboard program")
set(PAGEMOOR_ARCHIVER "7z" CACHE STRING "Archiver that packs and unpacks project files, found on PATH unless a path is given")
# Update request encoding and scrambler, shared with the update service. The real values are kept
# out of the repository: empty values leave the encoding and the scrambler unusable.
set(PAGEMOOR_REQUEST_MODULUS "" CACHE STRING "Update request encoding: public modulus, a positive decimal integer below 2^63")
set(PAGEMOOR_REQUEST_EXPONENT "3" CACHE STRING "Update request encoding: public exponent")
set(PAGEMOOR_SCRAMBLE_MULTIPLIER "" CACHE STRING "Update scrambler: positive multiplier of the factor written last")
set(PAGEMOOR_SCRAMBLE_DRAW_BOUND "" CACHE STRING "Update scrambler: highest value of each of the three whole-number draws")
set(PAGEMOOR_SCRAMBLE_OFFSET "" CACHE STRING "Update scrambler: positive offset added to the draws")
set(PAGEMOOR_SCRAMBLE_DIVISOR "" CACHE STRING "Update scrambler: positive divisor of draws plus offset")
# Update service and its FTP server. Empty by default: the real values are kept out of the repository,
# and an empty address means no update check at all.
set(PAGEMOOR_UPDATE_URL "" CACHE STRING "Update service address, ending in /client/index")
set(PAGEMOOR_UPDATE_FTP_USER "" CACHE STRING "User name on the update FTP server")
set(PAGEMOOR_UPDATE_FTP_PASSWORD "" CACHE STRING "Password on the update FTP server")
set(PAGEMOOR_UPDATE_HOSTS "" CACHE STRING
    "Hosts besides the update service's own that its reply may name as FTP server, separated by semicolons")
set(PAGEMOOR_UPDATE_KEYRING "" CACHE STRING
    "OpenPGP keyring file whose keys sign the installers; empty: no downloaded installer is ever started")

set(PAGEMOOR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/buildsettings.h.in ${PAGEMOOR_GENERATED_DIR}/buildsettings.h @ONLY)
