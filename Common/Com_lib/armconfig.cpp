/*
 * Reads and writes the workstation configuration: a server address, a list of object ids and the
 * plans with their icons, each record laid out as in a Qt 4.8 data stream. Serialize writes
 * through ConfigWriter and Parse reads back through ConfigReader in the same field order, so a
 * field added to one needs the same place in the other. SaveConfig and LoadConfig wrap these
 * around the file that FilePath names. Parse changes the caller's lists only once the whole input
 * has been read.
 */
#include "armconfig.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <memory>

#include "armobjects.h"
#include "configreader.h"
#include "configwriter.h"
#include "graphplan.h"
#include "rtoobject.h"
#include "visualizer.h"
#include "wholefile.h"

namespace {

// Empty until SetFilePath sets it; while it is non-empty, FilePath returns it instead of the
// program directory path.
QString& OverridePath() {
  static QString path;
  return path;
}

// A file larger than this is no configuration of this system.
constexpr qint64 kMaxFileBytes = 64 << 20;
// The fewest bytes a record can take: used to refuse counts the data cannot hold.
constexpr qint64 kIdBytes = 4;
// The smallest plan is two empty strings of 4 length bytes each and four ints: 4 + 4 + 16 = 24
// bytes.
constexpr qint64 kMinPlanBytes = 4 + 4 + 4 * 4;
// The smallest icon is two empty strings, four ints and two doubles: 4 + 4 + 16 + 16 = 40 bytes,
// so a count of 1000 icons needs at least 40000 bytes left.
constexpr qint64 kMinIconBytes = 4 + 4 + 4 * 4 + 2 * 8;

// Only GetIP reads through QDataStream; these settings give it the same layout that ConfigReader
// decodes.
void PrepareStream(QDataStream& stream) {
  stream.setVersion(QDataStream::Qt_4_8);
  stream.setByteOrder(QDataStream::BigEndian);
  stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// The texts that icon records repeat, shared across all the plans of one file.
struct IconTexts {
  RecentStrings files;
  RecentStrings signs;
};

Visualizer* ReadIcon(ConfigReader& in, IconTexts& texts) {
  QString fileName, signName;
  int id = 0, rtoType = 0, objID = 0;
  if (!in.ReadString(fileName, &texts.files) || !in.ReadString(signName, &texts.signs) || !in.ReadInt(id) ||
      !in.ReadInt(rtoType) || !in.ReadInt(objID))
    return nullptr;
  // A negative object id makes a VisualizerPlanRef, as GraphArea::AddVisualizer does for a
  // negative rtoID.
  std::unique_ptr<Visualizer> vis(objID < 0 ? new VisualizerPlanRef : new Visualizer);
  vis->m_fileName = std::move(fileName);
  vis->m_signName = std::move(signName);
  vis->m_ID = id;
  vis->m_rtoType = rtoType;
  vis->m_rtoObjID = objID;
  // On a short read here the unique_ptr deletes the half-filled icon.
  if (!in.ReadInt(vis->m_planID) || !in.ReadDouble(vis->x) || !in.ReadDouble(vis->y)) return nullptr;
  return vis.release();
}

void DeletePlan(GraphPlan* gp) {
  qDeleteAll(gp->m_Visualizers);
  delete gp;
}

GraphPlan* ReadPlan(ConfigReader& in, IconTexts& texts) {
  // With DeletePlan as deleter, a failing icon also frees every icon already added to this plan.
  std::unique_ptr<GraphPlan, void (*)(GraphPlan*)> gp(new GraphPlan, DeletePlan);
  int icons = 0;
  if (!in.ReadString(gp->fileName) || !in.ReadString(gp->gplanName) || !in.ReadInt(gp->planeID) ||
      !in.ReadInt(gp->m_numInList) || !in.ReadInt(gp->m_lastVisID) || !in.ReadCount(icons, kMinIconBytes))
    return nullptr;
  // ReadCount has already checked that the bytes left can hold this many icons, so a damaged count
  // cannot make this reservation huge.
  gp->m_Visualizers.reserve(icons);
  for (int i = 0; i < icons; ++i) {
    Visualizer* vis = ReadIcon(in, texts);
    if (!vis) return nullptr;
    gp->AddVisualizer(vis);
  }
  return gp.release();
}

void WritePlan(ConfigWriter& out, const GraphPlan* gp) {
  out.WriteString(gp->fileName);
  out.WriteString(gp->gplanName);
  // The field order here and in the icon loop must match ReadPlan and ReadIcon exactly.
  for (int v : {gp->planeID, gp->m_numInList, gp->m_lastVisID, int(gp->m_Visualizers.size())}) out.WriteInt(v);
  for (const Visualizer* vis : gp->m_Visualizers) {
    out.WriteString(vis->m_fileName);
    out.WriteString(vis->m_signName);
    for (int v : {vis->m_ID, vis->m_rtoType, vis->m_rtoObjID, vis->m_planID}) out.WriteInt(v);
    out.WriteDouble(vis->x);
    out.WriteDouble(vis->y);
  }
}

}  // namespace

QString ARMConfig::FilePath() {
  if (!OverridePath().isEmpty()) return OverridePath();
  return QCoreApplication::applicationDirPath() + "/Config/armconf.dat";
}

void ARMConfig::SetFilePath(const QString& path) { OverridePath() = path; }

QByteArray ARMConfig::Serialize(const QString& ip, const QList<GraphPlan*>& gplanList, const QList<int>& ids) {
  QByteArray data;
  ConfigWriter out(data);
  out.WriteString(ip);
  out.WriteInt(ids.size());
  for (int id : ids) out.WriteInt(id);
  out.WriteInt(gplanList.size());
  for (const GraphPlan* gp : gplanList) WritePlan(out, gp);
  return data;
}

// A null arm_obj writes an empty id list.
bool ARMConfig::SaveConfig(QString ip, QList<GraphPlan*> gplanList, ArmObjects* arm_obj, QString* error) {
  QList<int> ids;
  if (arm_obj)
    for (const RTOObject* oo : arm_obj->m_rtoObjects) ids.append(oo->m_ID);
  const QByteArray data = Serialize(ip, gplanList, ids);
  QString why;
  if (WriteWholeFile(FilePath(), data, &why)) return true;
  qWarning() << "armconf.dat not written:" << FilePath() << why;
  if (error) *error = why;
  return false;
}

bool ARMConfig::Parse(const QByteArray& data, QList<GraphPlan*>* gplanList, QList<int>* arm_obj) {
  if (!gplanList) return false;
  ConfigReader in(data);
  QString ip;
  int idCount = 0, planCount = 0;
  // The address is read only to step past it; Parse does not hand it back.
  if (!in.ReadString(ip) || !in.ReadCount(idCount, kIdBytes)) return false;
  QList<int> ids;
  ids.reserve(idCount);
  for (int i = 0; i < idCount; ++i) {
    int id = 0;
    // Left unchecked because ReadCount has ensured 4 bytes remain for every id.
    in.ReadInt(id);
    ids.append(id);
  }
  if (!in.ReadCount(planCount, kMinPlanBytes)) return false;
  QList<GraphPlan*> plans;
  plans.reserve(planCount);
  IconTexts texts;
  for (int i = 0; i < planCount; ++i) {
    GraphPlan* gp = ReadPlan(in, texts);
    if (!gp) {
      // Plans read so far are freed and the caller's lists stay as they were.
      for (GraphPlan* done : plans) DeletePlan(done);
      return false;
    }
    plans.append(gp);
  }
  // The caller's lists are appended to only here, after every record has been read.
  if (arm_obj) arm_obj->append(ids);
  gplanList->append(plans);
  return true;
}

bool ARMConfig::LoadConfig(QList<GraphPlan*>* gplanList, QList<int>* arm_obj) {
  if (!gplanList) return false;
  QFile file(FilePath());
  // A file that cannot be opened counts as no configuration yet, not as a failure.
  if (!file.open(QIODevice::ReadOnly)) return true;
  // Checked before readAll, so an oversized file is never read into memory.
  if (file.size() > kMaxFileBytes) {
    qWarning() << "armconf.dat too large:" << file.size();
    return false;
  }
  if (!Parse(file.readAll(), gplanList, arm_obj)) {
    qWarning() << "armconf.dat damaged, nothing loaded";
    return false;
  }
  return true;
}

QString* ARMConfig::GetIP() {
  QFile file(FilePath());
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QDataStream in(&file);
  PrepareStream(in);
  auto* ip = new QString;
  QString read;
  in >> read;
  // A failed read still gives the caller a new, empty string rather than null.
  if (in.status() == QDataStream::Ok) *ip = read;
  return ip;
}
