#pragma once
// A kill during the replacement of a file leaves its temporary file ("<name>.new-XXXXXX",
// six letters or digits) beside it. Nothing else makes such names in the configuration
// directory, and no replacement runs while the server starts, so the start removes them.
// A copy someone made ("Users.cfg.backup") has no such mark and stays.
#include <QString>
#include <QStringList>

// Removes the temporary files of the server's rewritten files in `dir`; their number.
int RemoveLeftoverTemps(const QString& dir);
// The names of the files the server replaces whole in its configuration directory.
QStringList ReplacedFileNames();
