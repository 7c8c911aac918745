#pragma once

#include <QCoreApplication>

// The window's texts, for the parts of the window that are not the window
// class: they keep its translation context, under which the translation
// files hold them, without including the window's header.
class WindowWords
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    WindowWords() = delete;
};
