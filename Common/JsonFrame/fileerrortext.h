#pragma once
// A file error as the Russian boxes of the client programs tell it: the usual reasons in
// Russian, the system's own text after them.
#include <QString>

// `systemText` is the system's text of the failure (QFile::errorString, strerror).
QString FileErrorText(const QString& systemText);
