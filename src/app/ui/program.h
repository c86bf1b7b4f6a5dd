#pragma once

#include "app/cmdline.h"
#include "app/ui/mainwindow.h"

class QApplication;

namespace qb {

// The program with its window: the application's names, icon and toolkit
// texts, the splash, then the main window, which takes the command line's
// URL or link file once it is up. SIGINT and SIGTERM close the window as its
// close command does; the status is then 128 + the signal's number.
int runWindow(QApplication& app, const cli::CommandLine& cl, const MainWindowSetup& setup = {});

// The command line's URL is entered, its link file opened, as the user would.
void openArgument(MainWindow& w, const cli::CommandLine& cl);

} // namespace qb
