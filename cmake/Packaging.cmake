# Installation (`cmake --install BUILD --prefix P`) and the Debian package (`cpack -G DEB` in the
# build folder). The programs find their shipped files in ../share/tarvolin relative to
# themselves, so any prefix works.
include(GNUInstallDirs)
set(TARVOLIN_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tarvolin)
# udev reads rules from <prefix>/lib/udev/rules.d (/usr/lib/udev/rules.d for the package).
set(TARVOLIN_UDEV_DESTINATION lib/udev/rules.d)
set(TARVOLIN_UDEV_DIR ${CMAKE_INSTALL_PREFIX}/${TARVOLIN_UDEV_DESTINATION})
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(app_id example.tarvolin.Tarvolin)

install(TARGETS tarvolin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/sin2kHz.wav ${PROJECT_SOURCE_DIR}/assets/aplikace.htm
    DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvolin)
install(FILES ${packaging}/udev/60-tarvolin-ftdi.rules DESTINATION ${TARVOLIN_UDEV_DESTINATION})
# pam_limits reads its rules from /etc/security/limits.d only, so the package (prefix /usr) puts
# the real-time rule for the audio group there; an install under another prefix keeps it in
# <prefix>/etc/security/limits.d for the administrator to copy, and needs no root.
install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(limits_dir /etc/security/limits.d)
    else()
        set(limits_dir \${CMAKE_INSTALL_PREFIX}/etc/security/limits.d)
    endif()
    file(INSTALL ${packaging}/limits.d/95-tarvolin-audio.conf DESTINATION \${limits_dir})
")
install(FILES ${packaging}/bash-completion/tarvolin-cli
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${packaging}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvolin)
configure_file(${packaging}/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvolin)

if(TARGET tarvolin)
    install(TARGETS tarvolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The demo show the build writes (examples/), which the desktop program opens on a first run.
    install(DIRECTORY ${CMAKE_BINARY_DIR}/examples/demo/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvolin/demo)
    install(FILES ${packaging}/desktop/${app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging}/desktop/${app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${packaging}/icons/tarvolin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${packaging}/icons/${size}x${size}/tarvolin.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

# Man pages from the programs' --help with help2man, and sections of packaging/man/*.h2m.in.
# Sanitizer and fuzz builds leave them out: nobody installs those.
find_program(HELP2MAN help2man)
if(NOT TARVOLIN_SANITIZE AND NOT TARVOLIN_BUILD_FUZZ)
    if(HELP2MAN)
        set(pages "")
        foreach(program tarvolin-cli tarvolin)
            if(NOT TARGET ${program})
                continue()
            endif()
            set(include ${CMAKE_BINARY_DIR}/man/${program}.h2m)
            configure_file(${packaging}/man/${program}.h2m.in ${include} @ONLY)
            set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
            set(commands OFF)
            if(program STREQUAL "tarvolin-cli")
                set(commands ON)
            endif()
            add_custom_command(OUTPUT ${page}
                COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}>
                    -DINCLUDE=${include} -DOUTPUT=${page} -DCOMMANDS=${commands}
                    -P ${PROJECT_SOURCE_DIR}/cmake/WriteManPage.cmake
                DEPENDS ${program} ${include} ${PROJECT_SOURCE_DIR}/cmake/WriteManPage.cmake
                COMMENT "Writing the man page of ${program}"
                VERBATIM)
            list(APPEND pages ${page})
        endforeach()
        add_custom_target(tarvolin_man_pages ALL DEPENDS ${pages})
        install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
        message(WARNING "help2man is missing: the man pages are not built (scripts/setup.sh installs it)")
    endif()
endif()

# The Debian package: its dependencies come from the shared libraries the programs link
# (dpkg-shlibdeps), the Qt platform plugins they load at run time are added by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvolin)
set(CPACK_PACKAGE_VENDOR "The Tarvolin developers")
set(CPACK_PACKAGE_CONTACT "The Tarvolin developers <developers@tarvolin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound-to-light DMX512 controller")
# The extended description as Debian shows it: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tarvolin listens to the music at a sound card input, analyses it every 20 or"
    "30 ms and runs the show's ordered list of up to 54 music symptoms: detectors"
    "that each drive a scene, a chase or one DMX channel. It merges them with the"
    "manual sources (live scene and chase editor, DJ buttons, hold, blackout),"
    "limits the speed of channel changes and sends DMX512 frames to FTDI-based"
    "USB-DMX512 interfaces, Art-Net and sACN."
    ""
    "The package holds the desktop program tarvolin, the headless tarvolin-cli, a"
    "demo show, a udev rule that gives the user at the seat access to the"
    "interfaces and a limits rule that lets members of the audio group run the"
    "light show's cycle at real-time priority.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tarvolin.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The fixture library the patch's "From library…" and `tarvolin-cli fixtures` read.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qlcplus-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/debian/postinst ${packaging}/debian/postrm
    ${packaging}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
