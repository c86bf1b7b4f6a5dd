#include "app/ui/mainwindow.h"
#include "app/ui/splash.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbarrow"));

    qb::MainWindow mainWindow;
    qb::Splash splash(mainWindow.state(), [&mainWindow] { mainWindow.start(); });
    splash.show();
    return app.exec();
}
