# Install rules and the Debian package (CPack's DEB generator; scripts/package builds it).
#
# An installation is laid out as the build's bin/ folder is: every program in one program folder,
# /usr/lib/kalpora/ (the conversion service in service/), with kalpora and kalpora-convert linked
# from /usr/bin. The installation's settings (kalpora.conf and the user-record key pair) are made
# by the package's postinst in /etc/kalpora/, where an administrator looks for them, and the
# program folder links to them by relative links, so an unpacked copy below any folder finds its
# own /etc. Desktop entry, AppStream metadata and icons go where the desktop looks for them.

set(KALPORA_PROGRAM_FOLDER lib/kalpora)
# The package is made from a finished build (scripts/package builds first, the package test runs
# after the build): CPack's install step must not start a build of its own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(KALPORA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Every program the build writes into its program folder (bin/ and its sub-folders) is installed
# at the same place below the installed program folder, stripped; tools for measurements and
# tests that happen to live there are not.
set(KALPORA_NOT_INSTALLED pdf2office_cli)
function(kalpora_collect_programs dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    set(found ${${out}})
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(where ${target} RUNTIME_OUTPUT_DIRECTORY)
        if(type STREQUAL "EXECUTABLE" AND where MATCHES "^${KALPORA_BIN_DIR}(/|$)"
           AND NOT target IN_LIST KALPORA_NOT_INSTALLED AND NOT target MATCHES "(bench|test|fuzz)")
            list(APPEND found ${target})
        endif()
    endforeach()
    foreach(subdir ${subdirs})
        kalpora_collect_programs(${subdir} found)
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
set(programs "")
kalpora_collect_programs(${PROJECT_SOURCE_DIR} programs)
# The file name of an executable target (OUTPUT_NAME or the target's name, then SUFFIX).
function(kalpora_program_file_name target out)
    get_target_property(name ${target} OUTPUT_NAME)
    get_target_property(suffix ${target} SUFFIX)
    if(NOT name)
        set(name ${target})
    endif()
    if(NOT suffix)
        set(suffix "")
    endif()
    set(${out} "${name}${suffix}" PARENT_SCOPE)
endfunction()
set(program_file_patterns "")
foreach(program ${programs})
    get_target_property(where ${program} RUNTIME_OUTPUT_DIRECTORY)
    string(REPLACE "${KALPORA_BIN_DIR}" "${KALPORA_PROGRAM_FOLDER}" destination "${where}")
    install(TARGETS ${program} RUNTIME DESTINATION ${destination})
    kalpora_program_file_name(${program} file_name)
    list(APPEND program_file_patterns PATTERN ${file_name} EXCLUDE)
endforeach()
foreach(program ${KALPORA_NOT_INSTALLED})
    if(TARGET ${program})
        kalpora_program_file_name(${program} file_name)
        list(APPEND program_file_patterns PATTERN ${file_name} EXCLUDE)
    endif()
endforeach()
# The data files the build puts beside the programs (pages of the web view, the recogniser's
# script, ...) go with them; the build folder's own settings and logs do not.
install(DIRECTORY ${KALPORA_BIN_DIR}/ DESTINATION ${KALPORA_PROGRAM_FOLDER}
        ${program_file_patterns}
        PATTERN log EXCLUDE PATTERN kalpora.conf EXCLUDE PATTERN *.pem EXCLUDE)
# The local recogniser's packages (ONNX Runtime and the PP-OCRv4 models), as scripts/setup installs
# them, go into the program folder's ocr/node_modules, where the recogniser looks first: an
# installed user then reads Chinese pages without a setup of their own. Only this machine's
# runtime binaries are shipped.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(kalpora_npm_cache "$ENV{XDG_CACHE_HOME}")
else()
    set(kalpora_npm_cache "$ENV{HOME}/.cache")
endif()
set(KALPORA_OCR_NODE_MODULES "${kalpora_npm_cache}/kalpora/ocr/node_modules"
    CACHE PATH "The recogniser's npm packages shipped in the package")
if(EXISTS ${KALPORA_OCR_NODE_MODULES}/onnxruntime-node)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
        set(kalpora_this_cpu arm64)
        set(kalpora_other_cpu x64)
    else()
        set(kalpora_this_cpu x64)
        set(kalpora_other_cpu arm64)
    endif()
    install(DIRECTORY ${KALPORA_OCR_NODE_MODULES} DESTINATION ${KALPORA_PROGRAM_FOLDER}/ocr
            USE_SOURCE_PERMISSIONS
            PATTERN darwin EXCLUDE PATTERN win32 EXCLUDE PATTERN ${kalpora_other_cpu} EXCLUDE)
    # ONNX Runtime's own library comes with its binding, from no Debian package.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
        ${KALPORA_OCR_NODE_MODULES}/onnxruntime-node/bin/napi-v3/linux/${kalpora_this_cpu})
else()
    message(STATUS "No recogniser packages in ${KALPORA_OCR_NODE_MODULES}: the package leaves "
                   "Chinese recognition to each user's scripts/setup")
endif()

install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/make-install-settings
        DESTINATION ${KALPORA_PROGRAM_FOLDER})

# The links are made in the build folder and installed as links.
set(links ${CMAKE_BINARY_DIR}/packaging/links)
file(MAKE_DIRECTORY ${links}/bin ${links}/program)
foreach(program kalpora kalpora-convert)
    file(CREATE_LINK ../${KALPORA_PROGRAM_FOLDER}/${program} ${links}/bin/${program} SYMBOLIC)
    install(FILES ${links}/bin/${program} DESTINATION bin)
endforeach()
foreach(setting kalpora.conf userrecord_public.pem userrecord_private.pem)
    file(CREATE_LINK ../../../etc/kalpora/${setting} ${links}/program/${setting} SYMBOLIC)
    install(FILES ${links}/program/${setting} DESTINATION ${KALPORA_PROGRAM_FOLDER})
endforeach()

install(FILES ${KALPORA_PACKAGING_DIR}/cn.kalpora.Kalpora.desktop DESTINATION share/applications)
install(FILES ${KALPORA_PACKAGING_DIR}/cn.kalpora.Kalpora.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${KALPORA_PACKAGING_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${KALPORA_PACKAGING_DIR}/icons/kalpora.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${KALPORA_PACKAGING_DIR}/copyright DESTINATION share/doc/kalpora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalpora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PDF conversion workbench for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Kalpora converts PDF files to Word, Excel, PowerPoint, images, CAD drawings, HTML and text,\n"
    "office documents and images to PDF, merges, splits, compresses, encrypts and decrypts PDF\n"
    "files, and recognises text in images. Every file is a job with its own row in the window,\n"
    "and kalpora-convert does the same work from a terminal.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Kalpora maintainers <maintainers@kalpora.cn>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.kalpora.cn/")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; what they start or read at run time
# is listed: the office suite's parts (LibreOfficeKit), the recognition models, the key tool of
# postinst, the desktop's opener and user folders, gdbus, the fonts for the Chinese texts, and
# the web engine's helper process for the login pages, and Node.js for the local recogniser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libreoffice-core, libreoffice-writer, libreoffice-calc, libreoffice-impress, tesseract-ocr-chi-sim, tesseract-ocr-eng, openssl, xdg-utils, xdg-user-dirs, libglib2.0-bin, fonts-noto-cjk, libqt6webenginecore6-bin, nodejs")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-draw, qt6-wayland, dbus-user-session")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KALPORA_PACKAGING_DIR}/debian/postinst
                                       ${KALPORA_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

# A sanitizer build is no build to ship: its package is not tested.
if(KALPORA_BUILD_TESTS AND NOT KALPORA_SANITIZE)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${CMAKE_BINARY_DIR}/tests/packaging)
endif()
