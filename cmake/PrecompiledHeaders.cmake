# Precompiled headers. Most of the time of a build goes into parsing the
# same Qt headers again for every source file, and most test programs are
# one source file each. So the headers are compiled once for each kind of
# target, by a small library of their own, and every target of that kind
# reuses the result. The kinds:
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

# The kind of TARGET, from what it links directly; empty for none.
function(lumetra_pch_kind target out)
  get_target_property(type ${target} TYPE)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  set(kind)
  if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" AND libraries)
    # The neutral layers (toolkit, player, skin, app) see no Qt at all.
    string(REGEX MATCH "Qt6::Widgets|lumetra_linux_(toolkit|shell|player)(;|$)" widgets "${libraries}")
    string(REGEX MATCH "Qt6::Test|lumetra_(testsupport|testbasics|listen|benchsound)" test "${libraries}")
    if(test)
      set(kind test)
    elseif(libraries MATCHES "PkgConfig::GST")
      set(kind gst)
    elseif(widgets)
      set(kind widgets)
    endif()
  endif()
  set(${out} ${kind} PARENT_SCOPE)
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
    lumetra_pch_kind(${target} kind)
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
      target_precompile_headers(${owner} PRIVATE ${LUMETRA_PCH_${kind}})
      foreach(target IN LISTS targets_${kind})
        target_precompile_headers(${target} REUSE_FROM ${owner})
      endforeach()
    endif()
  endforeach()
endfunction()
