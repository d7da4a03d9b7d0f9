# What `cmake --install` puts where, and the Debian package made from it.
# Components: "runtime" (the programs and their desktop files, manual pages
# and documents: the package) and "devel" (the engine as a CMake package).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VEK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VEK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vekwarp)

# --- The engine for other projects: find_package(vekwarp) ---------------------
set(VEK_ENGINE_LIBS vek_core vek_io vek_linalg vek_analysis vek_plot vek_session)
foreach(lib IN LISTS VEK_ENGINE_LIBS)
  string(REPLACE "vek_" "" short ${lib})
  set_target_properties(${lib} PROPERTIES EXPORT_NAME ${short})
endforeach()
add_library(vek_engine INTERFACE)
target_link_libraries(vek_engine INTERFACE ${VEK_ENGINE_LIBS})
set_target_properties(vek_engine PROPERTIES EXPORT_NAME engine)
add_library(vekwarp::engine ALIAS vek_engine)

install(TARGETS ${VEK_ENGINE_LIBS} vek_engine EXPORT vekwarpTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vekwarp)
# The headers each layer keeps to itself: kernels and helpers that its own
# sources share, never included by a header that is installed. Everything
# else under the layer's folder is its public interface (plot/qt is drawing
# on Qt, not part of the engine).
set(VEK_INTERNAL_HEADERS_core Subscript.h TestStage.h)
set(VEK_INTERNAL_HEADERS_io Tokens.h)
set(VEK_INTERNAL_HEADERS_linalg Gemm.h Vec.h Storage.h ScalarMath.h SymmetricEigenInternal.h SvdInternal.h ThreadsJudge.h)
set(VEK_INTERNAL_HEADERS_analysis Detail.h)
set(VEK_INTERNAL_HEADERS_plot ExtentAndLandmarks.h)
set(VEK_INTERNAL_HEADERS_session)
foreach(lib IN LISTS VEK_ENGINE_LIBS)
  string(REPLACE "vek_" "" layer ${lib})
  set(excluded PATTERN "qt" EXCLUDE)
  foreach(header IN LISTS VEK_INTERNAL_HEADERS_${layer})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${layer}/${header})
      message(FATAL_ERROR "src/${layer}/${header}, listed as internal, does not exist")
    endif()
    list(APPEND excluded PATTERN ${header} EXCLUDE)
  endforeach()
  install(DIRECTORY src/${layer} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vekwarp COMPONENT devel
          FILES_MATCHING PATTERN "*.h" ${excluded})
endforeach()
install(EXPORT vekwarpTargets NAMESPACE vekwarp:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vekwarp COMPONENT devel)
configure_package_config_file(${VEK_PACKAGING_DIR}/vekwarpConfig.cmake.in ${PROJECT_BINARY_DIR}/vekwarpConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vekwarp)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vekwarpConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vekwarpConfig.cmake ${PROJECT_BINARY_DIR}/vekwarpConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vekwarp COMPONENT devel)

# --- The programs and what the desktop needs to show them ----------------------
set(VEK_MAN_PAGES)
foreach(program IN ITEMS vekwarp vekwarp-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    # The page comes from the program's own option table and help text.
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DOUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND VEK_MAN_PAGES ${page})
  endif()
endforeach()
# Sanitizer builds are for the tests, never installed: no pages made there.
if(VEK_SANITIZE OR VEK_FUZZ)
  add_custom_target(vek-man DEPENDS ${VEK_MAN_PAGES})
else()
  add_custom_target(vek-man ALL DEPENDS ${VEK_MAN_PAGES})
endif()
install(FILES ${VEK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

if(TARGET vekwarp)
  # The icon is the about box's logo, drawn by the same code.
  set(VEK_ICON_SIZES 16 22 24 32 48 64 128 256)
  set(icons ${PROJECT_BINARY_DIR}/icons)
  set(icon_files ${icons}/vekwarp.svg)
  foreach(size IN LISTS VEK_ICON_SIZES)
    list(APPEND icon_files ${icons}/${size}x${size}/vekwarp.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
    COMMAND vek-make-icons ${icons} ${VEK_ICON_SIZES}
    DEPENDS vek-make-icons
    COMMENT "Drawing the program icon"
    VERBATIM)
  add_custom_target(vek-icons ALL DEPENDS ${icon_files})
  install(FILES ${icons}/vekwarp.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
  foreach(size IN LISTS VEK_ICON_SIZES)
    install(FILES ${icons}/${size}x${size}/vekwarp.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT runtime)
  endforeach()

  # The desktop entry and the AppStream file share the program's reverse-DNS name.
  set(VEK_APP_ID org.vekwarp.vekwarp)
  install(FILES ${VEK_PACKAGING_DIR}/${VEK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
  install(FILES ${VEK_PACKAGING_DIR}/vekwarp-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME vekwarp.xml COMPONENT runtime)
  configure_file(${VEK_PACKAGING_DIR}/${VEK_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/${VEK_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${VEK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)
endif()

set(CPACK_PACKAGE_CONTACT "vekWarp maintainers <maintainers@users.noreply.c-seed-92377c88.example>")
# Debian wants the changelog compressed, and the same file from the same text.
configure_file(${VEK_PACKAGING_DIR}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(vek-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES README.md ${VEK_PACKAGING_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${VEK_DOC_DIR} COMPONENT runtime)
install(DIRECTORY examples/ DESTINATION ${VEK_DOC_DIR}/examples COMPONENT runtime PATTERN consumer EXCLUDE)

# --- The Debian package: cpack -G DEB -------------------------------------------
set(CPACK_PACKAGE_NAME vekwarp)
set(CPACK_PACKAGE_VENDOR "the vekWarp authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "thin-plate-spline morphometrics of 2-D landmark data")
set(CPACK_PACKAGE_DESCRIPTION
"vekWarp computes the bending-energy matrix and the principal warps of a
reference form, the generalized Procrustes (GPA) consensus of a set of
specimens, deformation grids, sliding semilandmarks, partial warps and
Procrustes distances of two-dimensional landmark data.

The package holds the desktop program, vekwarp, with plot windows that
print and save PNG, SVG and PDF figures and a report of every result, and
the command-line tool vekwarp-cli, which runs the same analyses without
windows and writes result matrices and CSV tables for R and Python.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL runtime)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME vekwarp)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Arial's metrics for the windows and the figures; Qt finds no font without one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
# Tahoma's metrics for the window styles designed with it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VEK_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT VEK_DEB_ARCH)
  set(VEK_DEB_ARCH amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VEK_DEB_ARCH})
set(CPACK_DEBIAN_FILE_NAME vekwarp_${PROJECT_VERSION}_${VEK_DEB_ARCH}.deb)
set(CPACK_GENERATOR DEB)
include(CPack)
