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

# The sanitizers' run-time options for every test of the sanitizer build: the first report ends the
# test with a failure and a stack. Leak detection is off: Qt's offscreen platform leaves its screen
# behind at exit, and the layers a test or the book model still holds at exit are reported too, in
# cycles through Qt's uninstrumented frames that no narrow suppression can name.
if(PAGEMOOR_SANITIZE)
    set(PAGEMOOR_SANITIZER_ENV
        "ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endif()

# A QtTest executable registered with CTest; every test gets its own HOME and XDG folders, from
# run_isolated.sh under CTest and from tests/common/ownhome.cpp when started by hand.
#
#   pagemoor_test(<name> SOURCES <files...> DEPS <targets...> [ENV <VAR=value...>] [TIMEOUT <s>])
#
# Every test is labelled "window" or "nowindow" once its folder is read (pagemoor_test_label): a
# window test runs on the X server (QT_QPA_PLATFORM=xcb in its environment) or starts the built
# program (it depends on the Pagemoor target); a nowindow test runs on Qt's offscreen platform with
# the software scene graph, with no X display and no OpenGL. The sanitizer build
# (PAGEMOOR_SANITIZE) builds and runs the nowindow tests only: `ctest -L nowindow`.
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
    # The limit stops a hung test only. With twice as many tests running as the machine has cores, a
    # test runs up to three times slower than alone: none gets less than ten minutes.
    if(NOT ARG_TIMEOUT OR ARG_TIMEOUT LESS 600)
        set(ARG_TIMEOUT 600)
    endif()
    # Sanitized code runs two to three times slower.
    if(PAGEMOOR_SANITIZE)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    # QtTest's own limit for one test function (five minutes unless said) follows the same rule.
    set(env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software" "LC_ALL=C.UTF-8"
        "QTWEBENGINE_DISABLE_SANDBOX=1" "PAGEMOOR_BIN_DIR=${CMAKE_BINARY_DIR}" "QTEST_FUNCTION_TIMEOUT=${ARG_TIMEOUT}000"
        ${PAGEMOOR_SANITIZER_ENV} ${ARG_ENV})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL pagemoor_test_label [[${name}]])")
endfunction()

# Run at the end of the test's folder, when its environment and dependencies are all set.
function(pagemoor_test_label name)
    get_test_property(${name} ENVIRONMENT env)
    get_target_property(deps ${name} MANUALLY_ADDED_DEPENDENCIES)
    if("QT_QPA_PLATFORM=xcb" IN_LIST env OR "Pagemoor" IN_LIST deps)
        set_property(TEST ${name} APPEND PROPERTY LABELS window)
        if(PAGEMOOR_SANITIZE)
            set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
            set_tests_properties(${name} PROPERTIES DISABLED ON)
        endif()
    else()
        set_property(TEST ${name} APPEND PROPERTY LABELS nowindow)
    endif()
endfunction()
