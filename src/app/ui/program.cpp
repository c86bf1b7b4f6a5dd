#include "app/ui/program.h"

#include "app/ui/splash.h"
#include "platform/qtsocket.h"
#include "platform/quitsignals.h"
#include "platform/tlstrust.h"
#include "platform/ui/icons.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

namespace qb {

namespace {

constexpr int kSignalStatusBase = 128;

void nameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Quillbarrow"));
    // The desktop entry's name, so that the desktop matches windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillbarrow"));
    QApplication::setWindowIcon(icons::image(QStringLiteral("quillbarrow")));
}

} // namespace

void openArgument(MainWindow& w, const cli::CommandLine& cl)
{
    if (!cl.url.isEmpty())
        w.enterUrl(cl.url);
    else if (!cl.linkFile.isEmpty())
        w.openLinkFileAt(cl.linkFile);
}

int runWindow(QApplication& app, const cli::CommandLine& cl, const MainWindowSetup& setup)
{
    nameApplication();
    // The toolkit's own dialogs (the file dialogs and their overwrite question)
    // speak the program's language.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);

    MainWindow mainWindow(setup);
    int signalled = 0;
    Splash splash(mainWindow.state(), [&] {
        if (signalled != 0)
            return;
        mainWindow.start();
        // Once the splash is gone: a refusal box must not open under it.
        QMetaObject::invokeMethod(
            &mainWindow, [&mainWindow, &cl] { openArgument(mainWindow, cl); }, Qt::QueuedConnection);
    });
    const QuitSignals quitSignals([&](int signo) {
        signalled = signo;
        if (!splash.finished()) {
            app.exit();
            return;
        }
        // The window's own safe end: transfers abandoned, partial files
        // removed but for resumable ones, placement written. A scan in progress closes it later.
        mainWindow.closeCommand();
        if (!mainWindow.isVisible())
            app.exit();
    });
    splash.show();
    QTimer::singleShot(0, &splash, [] {
        QtSocket::loadTls();
        trustEnvironmentCertificates();
    });
    const int status = app.exec();
    return signalled != 0 ? kSignalStatusBase + signalled : status;
}

} // namespace qb
