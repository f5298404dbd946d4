#pragma once
// Names read from armconf.dat become parts of file paths: an icon is opened only inside
// Config/Icons, whatever the file says.
#include <QString>

// "/Config/Icons/" followed by plain names (the icon set's directory and the file).
bool IsIconPath(const QString& path);
