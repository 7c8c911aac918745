# Qt's headers took most of the compile time of each source of the program's
# libraries, parsed again in every one. kelpy_library_pch(<target> core|window)
# gives a library the header of its kind, precompiled once per build with
# the program's flags: "core" for the libraries on Qt Core alone, "window" for
# those on the widgets and the network module.
set(KELPY_CORE_HEADERS <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QHash>
    <QMetaType> <QObject> <QString> <QStringList> <QThread> <QTimer> <QVector>)
set(KELPY_WINDOW_HEADERS <QApplication> <QLabel> <QLineEdit> <QMessageBox> <QPushButton>
    <QStatusBar> <QTableWidget> <QTcpSocket> <QWidget>)

function(kelpy_library_pch target kind)
    set(pch kelpy_libpch_${kind})
    if(NOT TARGET ${pch})
        add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/cmake/Precompiled.cpp)
        set_target_properties(${pch} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        if(kind STREQUAL "window")
            target_link_libraries(${pch} PRIVATE Qt::Widgets Qt::Network)
            target_precompile_headers(${pch} PRIVATE ${KELPY_CORE_HEADERS} ${KELPY_WINDOW_HEADERS})
        else()
            target_link_libraries(${pch} PRIVATE Qt::Core)
            target_precompile_headers(${pch} PRIVATE ${KELPY_CORE_HEADERS})
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()
