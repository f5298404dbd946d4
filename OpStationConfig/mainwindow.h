#pragma once
// The configurator's main window: logs in to the server as administrator, loads every
// object into the object table, then lets the installer draw plans with object icons and
// plan references and save them for the operator workstation.
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointF>
#include <QString>

#include "cooisesign.h"
#include "dialogseam.h"
#include "objectloader.h"
#include "planids.h"
#include "rocomlib.h"
#include "startdialog.h"

class GraphArea;
class QCloseEvent;
class QListWidgetItem;
class QModelIndex;
class QPixmap;
class QSortFilterProxyModel;
class QTimer;
class TableModelCnfg;

namespace Ui {
class MainWindow;
}

// Where the window finds its files and its server, and how it asks the user.
struct ConfiguratorSetup {
  QString appDir;            // the program's directory (Config/... lies below it)
  quint16 port = 8081;
  DialogSeam* dialogs = nullptr;        // not owned; null: the real boxes
  ConnectorPrompts* prompts = nullptr;  // the connector's waiting boxes; not owned; null: the real ones
  int connectLimitMs = 0;               // the login's wait for a connection; 0: the connector's own
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr, const ConfiguratorSetup& setup = ConfiguratorSetup());
  ~MainWindow() override;

  // The login dialog was cancelled: the program ends at once with exit code 0.
  bool LoginCancelled() const { return m_loginCancelled; }

  void CreateControls();
  void GetRTOChunk();
  void LoadObjects();
  void LoadCnfg();
  void LoadPlan(GraphPlan* gp);
  void UpdateStatusBar();
  // The table's "План" column and the totals, after every change of plans and icons.
  void RefreshPlanColumn();
  void ShowEdits();
  GraphPlan* GetGPlan(int id);
  GraphPlan* GetGPlan(QListWidgetItem* item);
  void RemoveVis(GraphPlan* gp);
  // Writes armconf.dat; a failure is told. True when the file holds the configuration.
  bool SaveConfiguration();
  // Whether closing now would lose edits.
  bool HasUnsavedChanges() const;

  TableModelCnfg* table = nullptr;
  QSortFilterProxyModel* proxyModel = nullptr;
  Ui::MainWindow* ui;
  GraphArea* m_graphicsView = nullptr;
  StartDialog m_startDlg;
  ChooiseSign m_signDlg;
  QList<GraphPlan*> m_gplanList;
  GraphPlan* m_curGPlan = nullptr;
  ArmObjects m_serverObjects;
  ArmObjects m_armObjects;
  RTOObject* m_selectedRTO = nullptr;
  bool m_SelectOnTable = false;
  ServerConnector m_serverConnector;
  QTimer* m_timer = nullptr;
  int m_gpID = 0;
  QString m_IP;
  bool m_objectLoaded = false;
  int m_visMoveStep = 2;

 public slots:
  void DataRead(int type, QString param);
  void TimerSlot();
  // The connection broke: a load under way stops, is told, and starts again once the
  // configurator has logged in again.
  void ConnectionLost();
  void Reconnect();
  void SelectedVis(int id);

  void on_pushButton_AddPlan_clicked();
  void on_pushButton_3_clicked(bool checked);
  void on_pushButton_clicked();
  void on_listWidget_Plans_doubleClicked(const QModelIndex& index);
  void on_listWidget_Plans_currentRowChanged(int row);
  void on_pushButton_PlanUp_clicked();
  void on_pushButton_PlanDown_clicked();
  void on_pushButton_DelPlan_clicked();
  void on_pushButton_SaveCnfg_clicked();

  void on_tableView_clicked(const QModelIndex& index);
  void on_pushButton_AddVis_clicked();
  void on_pushButton_AddPlanRef_clicked();
  void on_pushButton_RemoveVis_clicked();
  void on_pushButton_ChangeSign_clicked();
  void on_pushButton_Find_clicked();
  void on_pushButton_VUp_clicked();
  void on_pushButton_VDown_clicked();
  void on_pushButton_VL_clicked();
  void on_pushButton_VR_clicked();
  void on_pushButton_StepMove_clicked(bool checked);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum LoginResult { kLoggedIn, kRefused, kNoConnection };
  bool RunLogin();
  // Connects to m_IP when the connection is down and logs in with m_password.
  LoginResult LogIn(bool withBox);
  void StartLoading();
  void FitToolColumn();
  void TakeSublist();
  void ReportInterruptedLoad();
  // Reading armconf.dat: false when a file is there that could not be read.
  bool ReadConfigFile(QList<int>* usedIds);
  // The plans added before the file was read join the file's plans, with ids of their own.
  void TakeInPlansAddedMeanwhile(const QList<GraphPlan*>& plans);
  void ReportMendedIds(const QList<RenumberedPlan>& mended);
  void ReportUnknownObjects(int unknown, int used);
  // Saving over a file that could not be read only with the installer's yes, the old
  // file kept beside it first (`kept` names it then).
  bool MayReplaceDamagedFile(QString* kept);
  // The plan image in Config/Planes, copied there when it lies elsewhere; the base name it
  // is found under, empty when it could not be put there.
  QString PlanImageInPlanes(const QString& chosen);
  // The icons of other plans that lead to `gp`, with their plans.
  QList<QPair<GraphPlan*, Visualizer*>> PlanRefsTo(const GraphPlan* gp) const;
  // Takes the icon off its plan (and the view when the plan is shown) and frees it.
  void DropIcon(GraphPlan* gp, Visualizer* vis);
  void OpenPlan(GraphPlan* gp);
  void ShowCurrentPlanName(GraphPlan* gp);  // "Текущий: " and its name
  void MoveSelectedVis(int dx, int dy);
  void SelectPlaced(Visualizer* vis);
  // Icons the file places outside the plan's frame stand at the nearest place inside it;
  // the plans they are on, with their counts.
  QList<QPair<GraphPlan*, int>> MoveIconsIntoTheFrame();
  void ReportIconsMovedIntoTheFrame(const QList<QPair<GraphPlan*, int>>& moved);
  // Where a new icon goes on the plan being edited: not on top of another.
  QPointF FreeIconPlace() const;
  void MovePlanEntry(int step);
  void ClearVisSelection();
  QPixmap* LoadMaskedImage(const QString& path) const;
  // The boxes, through the seam and over the window: one with "ОК" and a question with
  // "Yes" and "No", the button pressed.
  QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                      const QVector<BoxButton>& buttons);
  void Tell(QMessageBox::Icon icon, const QString& title, const QString& text);
  QMessageBox::StandardButton Ask(const QString& title, const QString& text);
  RTOObject* Placeholder(int id);
  void UseOwnConfigFile() const;
  // The bytes a save would write now, and the mark that the file holds them.
  QByteArray SavedForm() const;
  void MarkSaved();

  ConfiguratorSetup m_setup;
  DialogSeam m_defaultDialogs;
  DialogSeam* m_dialogs;
  QString m_connectedIP;              // the address the open connection leads to
  QString m_password;                 // kept to log in again after a lost connection
  ObjectLoader m_loader;
  QTimer* m_reconnectTimer = nullptr;
  bool m_reconnecting = false;
  QString m_unreadFile;               // armconf.dat as found at loading, when it could not be read
  bool m_loginCancelled = false;
  bool m_cnfgLoaded = false;          // saving is allowed only once the saved file was read
  QByteArray m_savedForm;              // what the file held when last read or written
  bool m_unsavedLoadChanges = false;  // loading changed the file's configuration (ids, plans added)
  QList<GraphPlan*> m_removedPlans;   // deleted plans stay alive: the view may still name one
  QList<RTOObject*> m_placeholders;   // objects of the file that the server no longer knows
};
