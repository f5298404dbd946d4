#pragma once
// Small file-system helpers of the server.
#include <QByteArray>
#include <QString>
#include <string>

// Creates `path` with every missing component; each directory created gets mode 0750.
bool MakeServerDir(const QString& path);
// Replaces the file with `data` through a temporary file and an atomic rename, so a crash
// leaves the old or the new content. `permissions` 0 keeps the default mode. `durable`
// also flushes the data to the disk before the rename (skipped for counters rewritten
// with every event). Failures are logged; returns false then.
bool WriteFileAtomic(const QString& path, const QByteArray& data, int permissions = 0, bool durable = true);
// The same without the log line, for callers that report failures their own way.
// `durable` also makes the rename itself reach the disk (the directory is flushed).
bool ReplaceFile(const QString& path, const QByteArray& data, int permissions = 0, bool durable = true,
                 QString* error = nullptr);
// True when `name` may become one component of a path: not empty, no "/" or "\",
// not "." or "..", no control characters.
bool IsPlainFileName(const QString& name);
// Current local date and time in the given Qt format.
QString NowText(const char* format);
// Compares two secrets in time that does not depend on where they differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);
