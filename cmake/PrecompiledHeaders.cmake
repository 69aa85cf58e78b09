# Precompiled headers. Most of the time of a build goes into parsing the
# same Qt headers again for every source file, and most test programs are
# one source file each. So the headers are compiled once for each kind of
# target, by a small library of their own, and every target of that kind
# reuses the result. Each target says its kind where it is made
# (lumetra_pch below); a target that says none parses its headers itself.
# The kinds:
#   widgets: the Linux program's libraries (Qt Widgets);
#   gst:     those over GStreamer (Qt Core, GStreamer);
#   test:    tests and benchmarks (Qt Widgets, Qt Test): those that start the
#            real program and listen link Qt Widgets too, through the test
#            helpers they share, and so have the same macros.
# GCC takes a precompiled header only when the compile options and the
# macros it reads match; otherwise it parses the header as usual, so a
# mismatch costs time, never correctness (-Winvalid-pch tells). GStreamer's
# flags bring -pthread, which defines _REENTRANT, to the targets that link
# it, directly or through the libraries they use: every target of a kind,
# and the headers' own compile, take it, so that the macros match.

set(LUMETRA_PCH_widgets
  <QApplication> <QWidget> <QPainter> <QImage> <QPixmap> <QTimer> <QString>
  <QStringList> <QByteArray> <QDir> <QFile> <QFileInfo> <QObject>
  <algorithm> <chrono> <functional> <memory> <optional> <vector>)
set(LUMETRA_PCH_test ${LUMETRA_PCH_widgets}
  <QTest> <QSignalSpy> <QMessageBox> <QProcess> <QTemporaryDir> <QElapsedTimer>)

set(LUMETRA_PCH_LIBRARIES_widgets Qt6::Widgets)
set(LUMETRA_PCH_LIBRARIES_test Qt6::Widgets Qt6::Test)
set(LUMETRA_PCH_gst <QString> <QStringList> <QByteArray> <QDir> <QFile> <QFileInfo> <QObject>
  <algorithm> <chrono> <functional> <memory> <optional> <vector> <gst/gst.h>)
set(LUMETRA_PCH_LIBRARIES_gst Qt6::Core PkgConfig::GST)

# lumetra_pch(<kind> <target>...): the targets reuse the headers of <kind>
# (widgets, gst or test), said where each target is made.
function(lumetra_pch kind)
  if(NOT DEFINED LUMETRA_PCH_${kind})
    message(FATAL_ERROR "lumetra_pch: no kind of precompiled headers '${kind}' (widgets, gst, test)")
  endif()
  set_property(TARGET ${ARGN} PROPERTY LUMETRA_PCH_KIND ${kind})
endfunction()

# lumetra_precompile_headers(): the targets of the calling folder reuse the
# headers of their kind, compiled once in this folder: Qt Test defines
# macros per folder (QT_TESTCASE_SOURCEDIR), and a precompiled header holds
# only where they are the same. A target alone of its kind compiles the
# headers for itself when it has several sources.
function(lumetra_precompile_headers)
  if(NOT LUMETRA_PRECOMPILE_HEADERS)
    return()
  endif()
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} LUMETRA_PCH_KIND)
    if(kind)
      list(APPEND targets_${kind} ${target})
      target_compile_options(${target} PRIVATE -pthread)
      # The meta-object code of a test is included by its own source; this
      # one is then empty, and reading the headers would be all its cost.
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                  TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  string(MD5 folder "${CMAKE_CURRENT_SOURCE_DIR}")
  string(SUBSTRING ${folder} 0 8 folder)
  foreach(kind widgets gst test)
    list(LENGTH targets_${kind} count)
    if(count EQUAL 1)
      get_target_property(sources ${targets_${kind}} SOURCES)
      list(LENGTH sources sources)
      if(sources GREATER 2)
        target_precompile_headers(${targets_${kind}} PRIVATE ${LUMETRA_PCH_${kind}})
      endif()
    elseif(count GREATER 1)
      set(owner lumetra_pch_${kind}_${folder})
      set(source ${CMAKE_CURRENT_BINARY_DIR}/${owner}.cpp)
      file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers' own compile.\n")
      add_library(${owner} STATIC ${source})
      target_link_libraries(${owner} PRIVATE ${LUMETRA_PCH_LIBRARIES_${kind}})
      target_compile_options(${owner} PRIVATE -pthread)
      # The test code's compile flags (cmake/TargetFlags.cmake) are the
      # owner's too, when its targets are test code.
      lumetra_pch_test_code(test_code ${targets_${kind}})
      if(test_code)
        lumetra_test_target(${owner})
      endif()
      target_precompile_headers(${owner} PRIVATE ${LUMETRA_PCH_${kind}})
      foreach(target IN LISTS targets_${kind})
        target_precompile_headers(${target} REUSE_FROM ${owner})
      endforeach()
    endif()
  endforeach()
endfunction()

# lumetra_pch_test_code(<out> <target>...): whether the targets, which
# share one compile of the headers, are test code; they must all be or none.
function(lumetra_pch_test_code out)
  set(test_code)
  set(other_code)
  foreach(target IN LISTS ARGN)
    get_target_property(is_test ${target} LUMETRA_TEST_CODE)
    if(is_test)
      list(APPEND test_code ${target})
    else()
      list(APPEND other_code ${target})
    endif()
  endforeach()
  if(test_code AND other_code)
    message(FATAL_ERROR "Test code (${test_code}) and other code (${other_code}) cannot share precompiled headers: "
                        "their compile flags differ")
  endif()
  if(test_code)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()
