#pragma once
// The operator workstation's main window: the login, the loading of the objects and
// plans, the plan view with its icons, the state board, the alarm queue, the event table,
// the actions of the selected object, the connection's keep-alive and reconnection, and
// the close dialog.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "boxseam.h"
#include "closedialog.h"
#include "controllerlinks.h"
#include "linksstatuslabel.h"
#include "iconcache.h"
#include "acceptwatch.h"
#include "iconmarks.h"
#include "objectcheck.h"
#include "replywatch.h"
#include "sentactions.h"
#include "rocomlib.h"
#include "startdialog.h"

class QTableView;
class QTimer;
class AlarmView;
class CCommandButton;
class GraphArea;
class RTOView;
class StaleVeil;
class TableModel;
class WholeText;

namespace Ui {
class MainWindow;
}
class QLabel;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // programDir: where Config/ lies (the program's own directory in use); boxes: the
  // message box seam (null: real boxes).
  explicit MainWindow(const QString& programDir, BoxSeam* boxes = nullptr, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Without an echo for this long the server counts as lost, as if it had closed the
  // connection; with the clock's tick of a second it is seen within 4.5 s.
  static constexpr qint64 kSilentServerMs = 3500;

  // Reads armconf.dat and runs the login loop; false when the program is to end (no
  // configuration or a damaged one, or the login dialog cancelled). Then builds the
  // controls and starts loading.
  bool Start();

  // Seen by the tests.
  Ui::MainWindow* Form() const { return ui; }
  CloseDialog& ExitDialog() { return m_closeDlg; }
  ServerConnector& Connector() { return m_serverConnector; }
  AlarmView* Alarms() const { return m_AlarmView; }
  RTOView* Board() const { return m_rtoStates; }
  GraphArea* PlanView() const { return m_graphicsView; }
  TableModel* EventTable() const { return table; }
  GraphPlan* CurrentPlan() const { return m_curGPlan; }
  const QList<GraphPlan*>& Plans() const { return m_gplanList; }
  RTOObject* UsedObject(int rtoID) const { return m_armObjects.GetRTOByID(rtoID); }
  // The connector's waiting boxes, also for the short-lived password check (tests).
  void SetPrompts(ConnectorPrompts* prompts);
  RTOObject* SelectedObject() const { return m_selectedRTO; }
  bool IsConnectionLost() const { return m_connectLost; }
  // The controllers the server cannot reach, as the status bar shows them.
  QLabel* ControllerLinksLabel() const { return m_linksLabel; }
  // Told while alarms sound and the player fails.
  QLabel* NoSoundLabel() const { return m_soundLabel; }
  // The veils over the plan and the state board, shown while their states are not current.
  StaleVeil* PlanVeil() const { return m_planVeil; }
  StaleVeil* BoardVeil() const { return m_boardVeil; }
  // The states of the objects in use are being asked for again (after a login).
  bool IsRefreshing() const { return m_refreshing; }
  bool PlansBuilt() const { return m_plansBuilt; }
  bool SideInTwoColumns() const { return m_sideInTwoColumns; }
  const QList<CCommandButton*>& CommandButtons() const { return m_commandButtons; }
  QString Login() const { return m_login; }
  void SelectRTO(RTOObject* rto);
  // The object's caption and actions; the one every action goes to.
  void SelectObject(RTOObject* rto);

 public slots:
  void DataRead(int code, QString text);
  void ConnectLost(bool conn);
  void ChangeState(int rtoID, int stateID, int blink, QString name, QString friendlyName, int stateType);
  void EventRecv(const ReceivedEvent& event);
  void ControllerLink(int serial, bool up);
  void TimerSlot();
  void ClockTimerSlot();
  void SelectedVis(int visID);
  void SelectedAlarmObject(int rtoID);
  void CommandPressed(int actionID);
  // The events with these numbers never reached this workstation: a row says so.
  void EventsMissed(qint64 from, qint64 to);
  // The operator's accept of the alarm of `name` waits for the connection.
  void AcceptHeld(const QString& name);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The side panel takes one column while the window is high enough, else two where the
  // width leaves the plan room beside them (see ArrangeSide).
  void resizeEvent(QResizeEvent* event) override;
  // A window brought back from maximized keeps its whole frame on the screen: its status bar
  // tells of a lost connection and of lost controllers.
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private slots:
  void on_comboBoxPlanes_currentIndexChanged(int index);

 private:
  // A box with one OK button, through the seam.
  void Tell(QMessageBox::Icon icon, const QString& title, const QString& text);
  // Start-up and connection.
  bool LoginLoop();
  void CreateControls();
  // The state board with the alarm panel above, the plan selector, the selected object
  // and the actions below; or, in a window too low for that (a screen of 768 lines), the
  // second group in a column of its own beside the first. The plan takes what is left.
  void ArrangeSide(bool twoColumns);
  void SetTitle();
  void LoadCnfg();
  // The next ids of m_rto_id_list from `asked` on, at most ten, in one sublist request.
  void SendUsingRTOChunk(int& asked);
  void LoadObjects();
  // One reconnection attempt and, when it succeeds, the end of the loss.
  void Reconnect();
  // quiet: the automatic reconnection, told in the status bar instead of waiting boxes.
  bool ReLogin(bool quiet);
  // After every login but the first: the watch starts again, and the objects are loaded
  // again or their states brought up to date.
  void LoggedInAgain();
  // Subscribes to the objects in use and asks for their states again, so that whatever
  // changed while the workstation was not subscribed reaches the screen as a live change.
  void Resubscribe();
  // Asks the server for the objects in use (their items and states) again.
  void RefreshStates();
  void TakeRefreshedStates();
  // What the server's list says of the objects: whether each id still names the object
  // loaded, and which the server no longer holds (mainwindow_objects.cpp).
  void TakeListedIdentity(const RTOObject& listed);
  // The list is complete: the objects the server no longer holds leave the queue; what does
  // not match is told. Returns what the status bar is to say (or nothing).
  QStringList EndObjectList();
  void DropMissingObject(RTOObject* rto);
  QString TellObjectStanding();
  // The object's icons, the panel and the selection after its id began or stopped naming
  // the object loaded.
  void ShowStanding(RTOObject* rto);
  // Accepts the server did not confirm in time are told; its list of the objects is asked
  // for again (it may no longer hold them).
  void CheckAccepts();
  // The server sent nothing, not even the echo of a ping, for too long: lost.
  void ServerWentSilent();
  // Empty when the server accepted the login on a short connection of its own, else what
  // to tell.
  QString CheckLogin(const QString& login, const QString& password);
  QString CheckAdminPassword(const QString& password);
  bool ChangeUser();
  void PlaceCloseDialog();
  void SwitchConnection();
  // Plans and icons.
  void CreateGraph();
  void LoadPlan(GraphPlan* plan);
  void ShowPlan(GraphPlan* plan);
  GraphPlan* GetPlanByID(int planID) const;
  QList<Visualizer*>& GetPlanRefVisMustBlink();
  void RefreshIcons(RTOObject* rto, int blink);
  void UpdatePlanRefBlinking();
  QString IconPathOf(const Visualizer* vis, const RTOObject* rto) const;
  QPixmap* NewIconImage(const Visualizer* vis, const RTOObject* rto);
  // Marks: what an icon and a count can be trusted for.
  IconMarks::Mark IconMarkOf(const RTOObject* rto) const;
  static int BlinkOf(const RTOObject* rto);
  void MarkObjectsOf(const std::set<int>& serials);
  // The board's counts of objects whose state is not current, for its next UpdateView.
  void CountNotCurrent();
  // States, events and actions.
  // `foundAt` valid: the state as a list of the server gave it then, not as it came.
  void SetRTOState(int rtoID, int stateID, int blink, const QString& name, const QString& friendlyName, int stateType,
                   const QDateTime& foundAt = QDateTime());
  void EventIsReceived(int eventType, int eventID, int rtoID, const QString& eventName, const QString& date,
                       const QString& time, const QString& param);
  void UpdateStates();
  void UpdateInfoView(RTOObject* rto);
  void UpdateSelectedRTOView(int rtoID);
  void UpdateActions(int rtoType);
  void CreateTableProt();
  // The alarm that came into an empty queue: the caption turns red, the object is shown.
  void DoFirstAlarm(RTOObject* rto);
  // Writes a row for each gap of events told and not written yet; what the status bar says.
  QString WriteMissedEvents();
  // A row of the workstation's own in the event table, at the current date and time.
  void NoteRow(const QString& what, const QString& object, const QString& param, int colour);

  int m_numSendUsingRTO = 0;
  QTableView* m_tableView = nullptr;
  bool m_connectLost = false;
  GraphArea* m_graphicsView = nullptr;
  QString* m_IP = nullptr;
  QString m_statusStyle;
  RTOView* m_rtoStates = nullptr;
  AlarmView* m_AlarmView = nullptr;
  WholeText* m_captionText = nullptr;  // keeps the selected object's caption whole
  ControllerLinks m_links;
  LinksStatusLabel* m_linksLabel = nullptr;  // in the status bar, shown while a link is down
  QLabel* m_soundLabel = nullptr;            // in the status bar, shown while the alarm has no sound
  StaleVeil* m_planVeil = nullptr;           // over the plan while its states are not up to date
  StaleVeil* m_boardVeil = nullptr;          // over the state board, the same
  void ShowStatesStale(bool stale);
  bool m_statesStale = false;  // veiled: no action is offered either
  // Each command that will get no result: a row in the event table; the text that tells
  // them, empty for none.
  QString TellUnanswered(const QList<SentActions::Command>& commands);
  QString m_lostNote;  // the commands lost with the connection, told while it is lost
  void ShowControllerLinks();
  void FitControllerLinks();
  void ShowActionResult(const QString& result);
  int SoundNoteWidth() const;
  QString m_alarmStyleSheet;
  TableModel* table = nullptr;
  QList<int> m_rto_id_list;
  QList<Visualizer*> m_blinkigPlanRefVis;
  Ui::MainWindow* ui;
  StartDialog m_startDlg;
  CloseDialog m_closeDlg;
  bool m_switchingOperator = false;  // the connection is being moved to a new operator
  QList<GraphPlan*> m_gplanList;
  GraphPlan* m_curGPlan = nullptr;
  ArmObjects m_serverObjects;
  ArmObjects m_armObjects;
  RTOObject* m_selectedRTO = nullptr;
  bool m_LoadingConf = false;
  bool m_objectLoaded = false;
  QTimer* m_timer = nullptr;
  QTimer* m_clockTimer = nullptr;
  QString m_login, m_passw;
  ServerConnector m_serverConnector;
  QList<CCommandButton*> m_commandButtons;
  SentActions m_actionsSent;

  // Beyond the window's own state: where its files lie, the box seam, the lookups by id
  // and the icon images read once.
  QString m_programDir;
  BoxSeam m_defaultBoxes;
  BoxSeam* m_boxes;
  bool m_plansBuilt = false;
  bool m_reconnectQueued = false;  // a reconnection attempt is queued or waits for its answer
  ConnectorPrompts* m_prompts = nullptr;
  IconCache m_icons;
  ReplyWatch m_replyWatch{kSilentServerMs};
  QElapsedTimer m_clock;  // the watch's time
  bool m_refreshing = false;
  // The events the server replays after a login that followed a lost connection (or a
  // change of user) happened while the workstation was away: an alarm among them is queued.
  // Not so at the first start, whose replay is the server's whole record.
  bool m_awayReplay = false;
  bool m_sideInTwoColumns = false;
  int m_oneColumnHeight = 0;  // the least height of the window's centre for one column
  int m_twoColumnWidth = 0;   // the least width of the window's centre for two columns
  bool TwoColumnsFit(const QSize& centre) const;
  int m_actionsHeight = 0;  // the actions' least height as the form gives it
  void FitOneColumn();
  void LayOutSideNow();
  void KeepOnScreen();
  // For a while after leaving the maximized state the window's place is checked on every
  // move, resize and tick: the window manager's frame may reach the program after the
  // window's new place, so a first fit may have used the maximized frame.
  QDeadlineTimer m_keepOnScreenUntil{0};
  QTimer* m_keepOnScreenTick = nullptr;
  int m_numRefreshed = 0;  // ids of m_rto_id_list asked for again so far
  ObjectCheck m_objectCheck;
  AcceptWatch m_acceptWatch;
  QStringList m_acceptsForgotten;  // names of the objects whose held accepts were not sent
  QStringList m_missedEvents;  // the numbers of gaps told by the server, not written yet
};
