#pragma once
// Files that must change together: a crash between two of them would leave them
// disagreeing (a renumbered controller whose objects still carry its old number). Every
// new content is first written whole to a temporary file beside its file, then a journal
// names them, then each is renamed over its file, then the journal goes. Only the renames
// come after the first visible change, and they take no room, so a full disk refuses the
// change whole. A start that finds the journal finishes the renames before anything reads
// the files; it never puts a content over a file that changed after the journal was made.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// File name (a plain name inside `dir`) and its new content.
using FileContent = QPair<QString, QByteArray>;

enum class Together {
  kWritten,    // every file holds its new content
  kUnchanged,  // nothing could be written: every file holds its old content, no journal is left
  kPending,    // some files were renamed, the others could not be yet: their new contents
               // are whole on the disk and the journal stays, so the next start (or the next
               // change of these files) finishes the replacement
};
Together WriteFilesTogether(const QString& dir, const QList<FileContent>& files);

enum class Finished {
  kDone,   // no journal is left: the files agree
  kMixed,  // some files hold the journal's contents, others cannot get theirs: they disagree,
           // and the journal stays for whoever mends them
};
// Finishes a replacement that a crash interrupted (nothing when there is no journal); what
// it could not do is a start-up problem.
Finished FinishFilesTogether(const QString& dir);
