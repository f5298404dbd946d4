#pragma once
// armconf.dat: the server address, the ids of the objects a workstation uses, and the
// plans with their icons, as a Qt 4.8 data stream.
#include <QByteArray>
#include <QList>
#include <QString>

class ArmObjects;
class GraphPlan;

class ARMConfig {
 public:
  // Writes the whole file atomically; false when it could not be written (on a full disk
  // too), the old file then kept whole and `error` saying why.
  static bool SaveConfig(QString ip, QList<GraphPlan*> gplanList, ArmObjects* arm_obj, QString* error = nullptr);
  // Appends the file's plans and object ids. A missing file adds nothing and gives true;
  // a damaged one adds nothing and gives false. False at once for a null plan list.
  static bool LoadConfig(QList<GraphPlan*>* gplanList, QList<int>* arm_obj);
  // A new string holding the server address, owned by the caller; null without a file.
  static QString* GetIP();

  // The same on the file's bytes.
  static QByteArray Serialize(const QString& ip, const QList<GraphPlan*>& gplanList, const QList<int>& ids);
  static bool Parse(const QByteArray& data, QList<GraphPlan*>* gplanList, QList<int>* arm_obj);

  // The file: the program directory + "/Config/armconf.dat" unless set otherwise (tests).
  static QString FilePath();
  static void SetFilePath(const QString& path);
};
