# One static library per source folder. Sources are listed by hand so a new file shows in review.
#
#   pagemoor_module(<name> SOURCES <files...> [DEPS <targets...>])
#
# creates the static library pagemoor_<name> with our warnings, the folder and the generated
# header directory on its public include path, and links DEPS publicly.

function(pagemoor_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(pagemoor_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    set(target pagemoor_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    pagemoor_warnings(${target})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PAGEMOOR_GENERATED_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# A QtTest executable registered with CTest; every test gets its own HOME and XDG folders, from
# run_isolated.sh under CTest and from tests/common/ownhome.cpp when started by hand.
#
#   pagemoor_test(<name> SOURCES <files...> DEPS <targets...> [ENV <VAR=value...>] [TIMEOUT <s>])
function(pagemoor_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
    # Built once; its objects go into every test, so its static set-up runs before main().
    if(NOT TARGET pagemoor_test_home)
        add_library(pagemoor_test_home OBJECT ${CMAKE_SOURCE_DIR}/tests/common/ownhome.cpp)
        pagemoor_warnings(pagemoor_test_home)
        target_link_libraries(pagemoor_test_home PRIVATE Qt5::Core)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    pagemoor_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt5::Test pagemoor_test_home)
    target_include_directories(${name} PRIVATE ${PAGEMOOR_GENERATED_DIR} ${CMAKE_SOURCE_DIR}/tests/common)
    target_compile_definitions(${name} PRIVATE
        PAGEMOOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        PAGEMOOR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
    add_test(NAME ${name}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${name}>)
    set(env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software" "LC_ALL=C.UTF-8"
        "QTWEBENGINE_DISABLE_SANDBOX=1" "PAGEMOOR_BIN_DIR=${CMAKE_BINARY_DIR}" ${ARG_ENV})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(ARG_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    else()
        set_tests_properties(${name} PROPERTIES TIMEOUT 300)
    endif()
endfunction()
