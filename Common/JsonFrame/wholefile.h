#pragma once
// Replacing a whole file so that it holds its old or its new content and nothing between,
// on a full disk as after a crash. Every file the client programs rewrite goes through here.
#include <QByteArray>
#include <QString>

// Writes `data` to a temporary file beside `path` and renames it over `path`. A buffered
// write seems to succeed on a full disk: the flush is where the failure shows, and QSaveFile's
// commit does not look at the flush it makes itself, so every write and the flush are checked
// before the commit. On failure the old file stays whole, the temporary file is removed,
// `error` (when given) says why and the result is false.
bool WriteWholeFile(const QString& path, const QByteArray& data, QString* error = nullptr);
