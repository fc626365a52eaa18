# hall_add_program(<name> VERSION <version> [FILE_VERSION <a.b.c.d>] SOURCES ... LIBS ...):
# one program of the hall, built into the program folder, with <name>.version beside it
# (the first line is the version, which the other programs read in place of a version
# resource). Every program starts through the same main() (engine/shared/programentry.h),
# which answers --version with HALL_PROGRAM_VERSION before the program opens anything and
# otherwise runs the hall::ProgramMain of its main.cpp. FILE_VERSION is the numeric file
# version a program's about box shows (HALL_PROGRAM_FILE_VERSION), also the target's
# property HALL_FILE_VERSION, for its tests. The global property HALL_PROGRAMS lists the
# programs, and each program's property HALL_VERSION holds its version, for the test that
# asks every one its version.
function(hall_add_program name)
    cmake_parse_arguments(P "" "VERSION;FILE_VERSION" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${P_SOURCES} ${PROJECT_SOURCE_DIR}/engine/shared/programentry.cpp)
    target_link_libraries(${name} PRIVATE ${P_LIBS})
    target_compile_definitions(${name} PRIVATE HALL_PROGRAM_VERSION="${P_VERSION}")
    if(P_FILE_VERSION)
        target_compile_definitions(${name} PRIVATE HALL_PROGRAM_FILE_VERSION="${P_FILE_VERSION}")
        set_target_properties(${name} PROPERTIES HALL_FILE_VERSION "${P_FILE_VERSION}")
    endif()
    set_target_properties(${name} PROPERTIES HALL_VERSION "${P_VERSION}")
    set_property(GLOBAL APPEND PROPERTY HALL_PROGRAMS ${name})
    file(GENERATE OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.version
         CONTENT "${P_VERSION}\n")
endfunction()

# hall_add_default_file(<target> <source> <name>): copies <source> into the program folder
# as <name> at every build, but only while no file of that name is there, so the settings
# an installation has made are never overwritten.
function(hall_add_default_file target source name)
    add_custom_target(${target} ALL
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${source}
                -DTARGET=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}
                -P ${PROJECT_SOURCE_DIR}/cmake/CopyIfAbsent.cmake
        VERBATIM)
endfunction()
