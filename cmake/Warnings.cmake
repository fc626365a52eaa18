# Compiler warnings and the sanitizer build, applied to every target of the project. The
# project's own code builds without a warning: each one is an error (HALL_WERROR). Qt's and
# the other libraries' headers come in as system headers and do not count.
option(HALL_WERROR "Treat compiler warnings as errors" ON)
add_compile_options(-Wall -Wextra)
if(HALL_WERROR)
    add_compile_options(-Werror)
endif()
add_compile_definitions(QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
                        QT_NO_URL_CAST_FROM_STRING)
if(HALL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
