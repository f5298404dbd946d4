#pragma once
// A file found damaged is kept beside its name before anything replaces it, so that what
// it held can still be looked at or mended by hand.
#include <QString>

// Moves `path` aside as "<path>.bad", or ".bad2", ".bad3", ... when that name is taken
// (a rename: it needs no room on a full disk). The new path, or empty when it could not.
QString KeepDamagedFile(const QString& path);
// The same as a copy, for a file that stays in use where it is.
QString KeepDamagedCopy(const QString& path);
