#include "MainWindow.h"
#include "WindowIcon.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    MainWindow window;
    window.setWindowTitle("KELPY-DownLoad");
    // The resource collection registered itself before main().
    window.setWindowIcon(WindowIcon::load(":/Images/appicon.png"));
    window.show();
    return application.exec();
}
