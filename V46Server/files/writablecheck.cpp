/*
 * Lists the server's rewritten directories and files that exist now, and reports as a start-up
 * problem each one the effective user cannot write. RewrittenPaths gathers the configuration
 * directory with its replaced files, the protocol directory with its current file, and the log
 * directory with its log file, each as a cleaned absolute path, skipping names that fail
 * IsPlainFileName. ReportUnwritableFiles stats each listed path, asks the kernel through
 * faccessat, and names the owner, group and permission bits of every refusal.
 */
#include "writablecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "global_def.h"
#include "jsonframe.h"
#include "leftovertemps.h"
#include "qtutils.h"
#include "serverconfig.h"
#include "startupproblems.h"

namespace {

// Falls back to the numeric id when the password database has no entry, so the report still names
// an owner.
QString UserName(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
  const group* gr = ::getgrgid(gid);
  return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

void AddIfThere(QStringList& paths, const QString& path) {
  if (QFileInfo::exists(path)) paths.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// In `dir`, a name the server would use (a name that is no plain name it refuses).
void AddNamedIfThere(QStringList& paths, const QString& dir, const QString& name) {
  if (IsPlainFileName(name)) AddIfThere(paths, dir + "/" + name);
}

// Why the effective user cannot write `path` (a directory: make and remove files in it), or
// empty when it can. The kernel decides (a read-only mount or an immutable file refuses root
// as well).
QString RefusalOf(const QString& path, bool directory) {
  const QByteArray native = QFile::encodeName(path);
  const int mode = directory ? W_OK | X_OK : W_OK;
  // AT_EACCESS checks with the effective user and group rather than the real ones, which is what
  // the running server is allowed; on a directory X_OK joins W_OK because making or removing
  // entries needs both.
  if (::faccessat(AT_FDCWD, native.constData(), mode, AT_EACCESS) == 0) return QString();
  return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QStringList RewrittenPaths() {
  QStringList paths;
  AddIfThere(paths, DEF_ROOT_DIR);
  for (const QString& name : ReplacedFileNames()) AddNamedIfThere(paths, DEF_ROOT_DIR, name);
  const QString protocolName = ProtocolDirName();
  if (IsPlainFileName(protocolName)) {
    const QString protocolDir = DEF_ROOT_DIR + "/" + protocolName;
    AddIfThere(paths, protocolDir);
    // The current protocol file is stored without its extension; on disk it carries .txt.
    const std::string current = JsonFrame::GetString(JsonFrame::Member(mainConfig, "Protocol"), "CurrentProtocolFile");
    if (!current.empty()) AddNamedIfThere(paths, protocolDir, QString::fromStdString(current) + ".txt");
  }
  AddIfThere(paths, LOGGER_DIR);
  AddNamedIfThere(paths, LOGGER_DIR, LoggerSetting("LogFileName", "Log.txt"));
  return paths;
}

void ReportUnwritableFiles() {
  const QString user = UserName(::geteuid());
  for (const QString& path : RewrittenPaths()) {
    struct stat st {};
    // A path removed since it was listed is skipped rather than reported.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) continue;
    const bool directory = S_ISDIR(st.st_mode);
    const QString refusal = RefusalOf(path, directory);
    if (refusal.isEmpty()) continue;
    // The mode is masked to the permission, set-id and sticky bits and printed as four octal
    // digits, e.g. st_mode 0100644 of a regular file prints 0644.
    ReportStartupProblem((directory ? "directory " : "") + path + " cannot be written by the server's user " + user +
                         " (" + refusal + "): owner " + UserName(st.st_uid) + ":" + GroupName(st.st_gid) +
                         ", mode " + QString::asprintf("%04o", static_cast<unsigned>(st.st_mode & 07777)));
  }
}
