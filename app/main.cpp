#include "MainWindow.h"
#include "ModalCloseFilter.h"
#include "WindowIcon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    MainWindow window;
    window.setWindowTitle("KELPY-DownLoad");
    // The resource collection registered itself before main().
    window.setWindowIcon(WindowIcon::load(":/Images/appicon.png"));
    // Closing the window works while a message box is open, too. Declared
    // after the window, so it is removed from the application first.
    ModalCloseFilter closeFilter(&window);
    application.installNativeEventFilter(&closeFilter);
    window.show();
    return application.exec();
}
