#pragma once
// Files that must change together: a crash between two of them would leave them
// disagreeing (a renumbered controller whose objects still carry its old number). The new
// contents are first written whole to a journal in the same directory, then each file is
// replaced, then the journal goes. A start that finds the journal finishes the
// replacement before anything reads the files.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// File name (a plain name inside `dir`) and its new content.
using FileContent = QPair<QString, QByteArray>;

enum class Together {
  kWritten,    // every file holds its new content
  kUnchanged,  // nothing could be written: every file holds its old content, no journal is left
  kPending,    // some files are new, the others not yet: the journal stays and the next start
               // finishes the replacement, so the new contents are what the files will hold
};
Together WriteFilesTogether(const QString& dir, const QList<FileContent>& files);
// Finishes a replacement that a crash interrupted; nothing when there is no journal.
void FinishFilesTogether(const QString& dir);
