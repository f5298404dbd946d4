#pragma once
// Files the server rewrites that its user may not write (left owned by root after a start
// as root, or a copy made as root) are found at the start, not when an alarm comes: each is
// named with its owner and mode as a start-up problem, and the server runs on.
#include <QString>
#include <QStringList>

// The directories and files the server rewrites, as they stand now: the configuration
// directory and its files, the protocol directory and its current file, the log directory
// and its file. Missing ones are left out (the server makes them in their directory).
QStringList RewrittenPaths();
// Reports each of RewrittenPaths() that the server's user cannot write.
void ReportUnwritableFiles();
