#pragma once
// Replacing a whole file so that it holds its old or its new content and nothing between,
// on a full disk as after a crash. Every file the server rewrites goes through here.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <vector>

// Mode of a replaced file unless the caller names another (the users file: 0600).
constexpr mode_t kReplacedFileMode = 0644;

// A piece of the new content, not owned.
struct FilePiece {
  const char* data;
  size_t size;
};

// Writes the pieces in order to a new temporary file beside `path`, gives it `mode`,
// flushes it to the disk and renames it over `path` (over the target of a symbolic link),
// then flushes the directory. Every write, the flush, the close and the rename are
// checked: on any failure the old file stays whole, the temporary file is removed,
// `error` (when given) says why and the result is false.
bool ReplaceFile(const QString& path, const std::vector<FilePiece>& pieces, mode_t mode = kReplacedFileMode,
                 QString* error = nullptr);
bool ReplaceFile(const QString& path, const QByteArray& data, mode_t mode = kReplacedFileMode,
                 QString* error = nullptr);
// The same with `fill` putting the content into the open temporary file (false and errno
// when it could not).
bool ReplaceFileWith(const QString& path, const std::function<bool(int fd)>& fill, mode_t mode = kReplacedFileMode,
                     QString* error = nullptr);
// The two halves of a replacement, for files that must change together: the new content
// whole on the disk in a temporary file beside `path` (its path, empty on failure, when
// nothing is left behind), then the rename that gives it the name (a temporary file that
// could not be renamed stays, for the caller to try again or remove).
QString WriteReplacement(const QString& path, const QByteArray& data, mode_t mode = kReplacedFileMode,
                         QString* error = nullptr);
bool CommitReplacement(const QString& temp, const QString& path, QString* error = nullptr);
// The same with an error line in the log when it fails.
bool WriteFileAtomic(const QString& path, const QByteArray& data, mode_t mode = kReplacedFileMode);
bool WriteFileAtomic(const QString& path, const std::vector<FilePiece>& pieces, mode_t mode = kReplacedFileMode);
