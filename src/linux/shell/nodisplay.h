#pragma once
// The application object, which opens the display. Without a display that
// Qt can open, Qt prints its advice to reinstall the program and aborts;
// instead the person is told in one line that no display could be opened,
// and the program ends with exit code 1.

#include <QApplication>
#include <memory>

std::unique_ptr<QApplication> openDisplay(int &argc, char **argv);
