// Writes the workstation side of the demonstration installation into a program directory:
//   Config/Planes/floorN.jpg            one plan image per floor
//   Config/Icons/<draw type>/Default/   an image per state keyword of the type, default.bmp
//   Config/Icons/plan_ref.bmp           the plan-reference icon
//   Config/Sound/Alarm.wav              the alarm sound
//   Config/armconf.dat                  server address, object ids, plans and icons
// Usage: stationsite <program directory> <RtoDemoList.txt> [server address]
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "RtoStates.h"
#include "alarmsound.h"
#include "drawings.h"
#include "jsonframe.h"
#include "rocomlib.h"
#include "sitelayout.h"
#include "wholefile.h"

namespace {

// The zone type: StatesOf takes its state list for every type, and it is in kDemoTypes so zone
// icons are written too.
constexpr int kZoneType = 32;
const int kDemoTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, kZoneType};

// Always returns false, so callers write "ok || Fail(...)" and print only when ok is false.
bool Fail(const QString& what) {
  std::fprintf(stderr, "stationsite: %s\n", qPrintable(what));
  return false;
}

// Creates the parent folder first so callers can pass paths under folders not yet made; a mkpath
// failure shows up as the write failing.
bool WriteFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return WriteWholeFile(path, data);
}

bool SaveImage(const QImage& image, const QString& path, const char* format) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return image.save(path, format, 92) || Fail("cannot write " + path);
}

// Reads the draw type from a temporary RTOObject after SetType, so icon folder names match what
// the object model derives from the type.
QString DrawTypeOf(int type) {
  RTOObject o;
  o.SetType(type);
  return o.m_drawType;
}

// The states an object of the type can have: the common list, then the type's own.
QList<const RTOStateDataStruct32*> StatesOf(int type) {
  QList<const RTOStateDataStruct32*> states;
  // The table ends at an entry whose typeRto is 0; each state list ends at an entry whose ID is
  // kRtoListEnd.
  for (const RTOTypesToStationList* list = RTO_Types_To_StateList; list->typeRto != 0; ++list) {
    if (list->typeRto != kZoneType && list->typeRto != type) continue;
    for (const RTOStateDataStruct32* s = list->pTableStates; s->ID != kRtoListEnd; ++s) states.append(s);
  }
  return states;
}

// For each demo type, writes default.bmp (stateID 0), then one bitmap named after each state's
// Name; states with the same Name write the same file. Stops at the first failed write.
bool WriteIcons(const QString& dir) {
  for (int type : kDemoTypes) {
    const QString drawType = DrawTypeOf(type);
    const QString set = dir + "/Config/Icons/" + drawType + "/Default/";
    if (!SaveImage(Drawings::ObjectIcon(drawType, 0, 0), set + "default.bmp", "BMP")) return false;
    for (const RTOStateDataStruct32* s : StatesOf(type))
      if (!SaveImage(Drawings::ObjectIcon(drawType, s->Type, s->ID), set + QString::fromUtf8(s->Name) + ".bmp", "BMP"))
        return false;
  }
  return SaveImage(Drawings::PlanRefIcon(), dir + "/Config/Icons/plan_ref.bmp", "BMP");
}

// The plans with their icons, as the configurator would save them.
bool WriteConfiguration(const QString& dir, const QString& address, const QList<SiteFloor>& floors) {
  // plans and objects own their heap objects until return; planList holds the raw plan pointers
  // that SaveConfig takes.
  std::vector<std::unique_ptr<GraphPlan>> plans;
  std::vector<std::unique_ptr<RTOObject>> objects;
  QList<GraphPlan*> planList;
  ArmObjects used;
  for (const SiteFloor& floor : floors) {
    plans.push_back(std::make_unique<GraphPlan>());
    GraphPlan* plan = plans.back().get();
    plan->fileName = floor.fileName;
    plan->gplanName = floor.title;
    plan->planeID = floor.planID;
    // The plan's index in planList, taken before the append at the end of the loop.
    plan->m_numInList = planList.size();
    // Each visualizer takes the next value of its plan's m_lastVisID counter, so ids run per plan
    // in insertion order.
    auto add = [plan](Visualizer* vis, const QPoint& at) {
      vis->m_ID = plan->m_lastVisID++;
      vis->x = at.x();
      vis->y = at.y();
      plan->AddVisualizer(vis);
    };
    for (const SiteRoom& room : floor.rooms)
      for (const SiteObject& o : room.objects) {
        auto* vis = new Visualizer;
        // Every object icon points at its type's default.bmp, as a path relative to the program
        // directory.
        vis->m_fileName = "/Config/Icons/" + DrawTypeOf(o.type) + "/Default/default.bmp";
        vis->m_rtoType = o.type;
        vis->m_rtoObjID = o.id;
        add(vis, o.at);
        // The object records carry only the id; they are registered in used, which SaveConfig
        // receives.
        objects.push_back(std::make_unique<RTOObject>());
        objects.back()->m_ID = o.id;
        used.AddUsingObject(objects.back().get());
      }
    auto* stairs = new VisualizerPlanRef;
    stairs->m_fileName = "/Config/Icons/plan_ref.bmp";
    // The staircase is bound to no object; it opens the plan given by stairsTo.
    stairs->m_rtoObjID = -1;
    stairs->m_planID = floor.stairsTo;
    add(stairs, floor.stairsIcon);
    planList.append(plan);
  }
  // The file path is set before saving, and the Config folder is made for it.
  ARMConfig::SetFilePath(dir + "/Config/armconf.dat");
  QDir().mkpath(dir + "/Config");
  const bool saved = ARMConfig::SaveConfig(address, planList, &used);
  // The visualizers are deleted whether or not the save succeeded; the plans and object records
  // are freed by their unique_ptrs on return.
  for (GraphPlan* plan : planList) qDeleteAll(plan->m_Visualizers);
  return saved || Fail("cannot write armconf.dat");
}

// Runs in order: read and parse the list, lay out floors, write plan JPGs, icons, sound and
// configuration. Each step stops the run on failure, and files already written stay.
bool Generate(const QString& dir, const QString& listPath, const QString& address) {
  QFile file(listPath);
  if (!file.open(QIODevice::ReadOnly)) return Fail("cannot read " + listPath);
  const QByteArray text = file.readAll();
  Json::Value list;
  if (!JsonFrame::Parse(text.constData(), text.constData() + text.size(), list) || !list.isObject())
    return Fail(listPath + " does not parse");
  const QList<SiteFloor> floors = SiteLayout::FromObjectList(list["RtoList"]);
  // An empty result means the list held no objects.
  if (floors.isEmpty()) return Fail("no objects in " + listPath);
  for (const SiteFloor& floor : floors)
    if (!SaveImage(Drawings::FloorPlan(floor), dir + "/Config/Planes/" + floor.fileName, "JPG")) return false;
  return WriteIcons(dir) && WriteFile(dir + "/Config/Sound/Alarm.wav", AlarmSound::Wav()) &&
         WriteConfiguration(dir, address, floors);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: stationsite <program directory> <RtoDemoList.txt> [server address]\n");
    return 2;
  }
  // Must be set before the QGuiApplication is constructed, since the platform is chosen then.
  qputenv("QT_QPA_PLATFORM", "offscreen");  // drawing needs fonts, not a display
  QGuiApplication app(argc, argv);
  return Generate(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                  argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString("127.0.0.1"))
             ? 0
             : 1;
}
