#include "filestogether.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include "damagedfile.h"
#include "filereplace.h"
#include "qslog.h"
#include "qtutils.h"
#include "startupproblems.h"

namespace {

const char kJournal[] = "/FilesTogether.journal";
constexpr quint32 kMagic = 0x56344632;  // "V4F2"

// One file of a replacement: its name, the temporary file holding its new content, and
// the fingerprints of its content before and after (empty: the file did not exist).
struct Step {
  QString name;
  QString temp;
  QByteArray before;
  QByteArray after;
};

QByteArray Fingerprint(const QByteArray& content) { return QCryptographicHash::hash(content, QCryptographicHash::Sha256); }

QByteArray FingerprintOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return Fingerprint(file.readAll());
}

QByteArray Journal(const QList<Step>& steps) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_5_15);
  out << kMagic << static_cast<quint32>(steps.size());
  for (const Step& s : steps) out << s.name << s.temp << s.before << s.after;
  return bytes;
}

// The steps of a journal; false when it is damaged or names anything but plain file names.
bool ReadJournal(const QByteArray& bytes, QList<Step>& steps) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_5_15);
  quint32 magic = 0, count = 0;
  in >> magic >> count;
  if (magic != kMagic) return false;
  for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    Step s;
    in >> s.name >> s.temp >> s.before >> s.after;
    if (in.status() != QDataStream::Ok || !IsPlainFileName(s.name) || !IsPlainFileName(s.temp)) return false;
    steps.append(s);
  }
  return in.status() == QDataStream::Ok && in.atEnd() && static_cast<quint32>(steps.size()) == count;
}

// Where a step's temporary file lies: beside the file its name finally names, since a
// replacement follows symbolic links.
QString TempPath(const QString& dir, const Step& s) {
  const QString real = QFileInfo(dir + "/" + s.name).canonicalFilePath();
  return QFileInfo(real.isEmpty() ? dir + "/" + s.name : real).absolutePath() + "/" + s.temp;
}

void RemoveTemps(const QString& dir, const QList<Step>& steps) {
  for (const Step& s : steps) QFile::remove(TempPath(dir, s));
}

enum class StepState { kNew, kNewer, kOld };

// Carries out one step of a journal: the temporary file is renamed over its file only
// while the file still holds the content it had when the journal was made.
StepState CarryOut(const QString& dir, const Step& s) {
  const QString path = dir + "/" + s.name, temp = TempPath(dir, s);
  const QByteArray now = FingerprintOf(path);
  const bool tempWhole = QFileInfo::exists(temp) && FingerprintOf(temp) == s.after;
  if (now == s.after) {
    QFile::remove(temp);
    return StepState::kNew;
  }
  if (now != s.before) {
    QFile::remove(temp);  // changed after the journal was made: newer than its content
    return StepState::kNewer;
  }
  if (tempWhole && CommitReplacement(temp, path)) return StepState::kNew;
  return StepState::kOld;
}

// What is left of an interrupted replacement, carried out as far as it goes; `problem`
// says what could not be done.
Finished Settle(const QString& dir, QString& problem) {
  QFile file(dir + kJournal);
  if (!file.exists()) return Finished::kDone;
  QList<Step> steps;
  if (!file.open(QIODevice::ReadOnly) || !ReadJournal(file.readAll(), steps)) {
    file.close();
    const QString kept = KeepDamagedFile(file.fileName());
    if (kept.isEmpty()) file.remove();
    problem = "Damaged " + file.fileName() + (kept.isEmpty() ? " removed" : " kept as " + kept) +
              ": files that change together may disagree";
    return Finished::kDone;
  }
  file.close();
  // A file written after the journal was written by a server that ran on with the
  // journal's contents: beside one that still holds its old content, the two disagree.
  int moved = 0, old = 0;
  for (const Step& s : steps) {
    if (CarryOut(dir, s) == StepState::kOld) ++old;
    else ++moved;
  }
  if (old > 0 && moved > 0) {
    problem = "The interrupted replacement of " + QString::number(steps.size()) + " files in " + dir +
              " cannot be finished: " + QString::number(old) + " of them still hold their old content";
    return Finished::kMixed;
  }
  if (old > 0) problem = "An interrupted replacement in " + dir + " could not be carried out; the files stay as they were";
  RemoveTemps(dir, steps);
  file.remove();
  return Finished::kDone;
}

}  // namespace

Together WriteFilesTogether(const QString& dir, const QList<FileContent>& files) {
  // An earlier replacement of these files is finished first: its journal must never be
  // carried out over what is written now.
  QString problem;
  if (Settle(dir, problem) == Finished::kMixed) {
    LOG_ERROR() << problem;
    return Together::kUnchanged;
  }
  if (!problem.isEmpty()) LOG_ERROR() << problem;
  QList<Step> steps;
  for (const FileContent& f : files) {
    const QString path = dir + "/" + f.first;
    QString error;
    const QString temp = WriteReplacement(path, f.second, kReplacedFileMode, &error);
    if (temp.isEmpty()) {
      LOG_ERROR() << "Cannot write " << path << ": " << error;
      RemoveTemps(dir, steps);
      return Together::kUnchanged;
    }
    steps.append({f.first, QFileInfo(temp).fileName(), FingerprintOf(path), Fingerprint(f.second)});
  }
  // Only this process reads the journal, at its next start: no one else may.
  if (!WriteFileAtomic(dir + kJournal, Journal(steps), 0600)) {
    RemoveTemps(dir, steps);
    return Together::kUnchanged;
  }
  int renamed = 0;
  for (const Step& s : steps) {
    QString error;
    if (!CommitReplacement(TempPath(dir, s), dir + "/" + s.name, &error)) {
      LOG_ERROR() << "Cannot replace " << dir << "/" << s.name << ": " << error;
      break;
    }
    ++renamed;
  }
  if (renamed == steps.size()) {
    QFile::remove(dir + kJournal);
    return Together::kWritten;
  }
  // A journal that cannot go would still be carried out at the next start.
  if (renamed == 0 && QFile::remove(dir + kJournal)) {
    RemoveTemps(dir, steps);
    return Together::kUnchanged;
  }
  return Together::kPending;
}

Finished FinishFilesTogether(const QString& dir) {
  QString problem;
  const Finished finished = Settle(dir, problem);
  if (!problem.isEmpty()) ReportStartupProblem(problem);
  return finished;
}
