#pragma once
// The client programs speak Russian: Qt's own texts (the standard buttons "OK", "Cancel",
// "Yes", the context menus) come from Qt's Russian translation installed with the system.
class QCoreApplication;

// Installs Qt's Russian translation into the application; false when it is not installed
// (the program then runs with Qt's English texts).
bool InstallQtRussian(QCoreApplication& app);
