#pragma once
// The console's main window: it owns the connection after the login, frames every
// request and dispatches every message the server sends.
#include <QElapsedTimer>
#include <QList>
#include <QHash>
#include <QMainWindow>
#include <QModelIndex>
#include <QTimer>
#include <json/json.h>
#include <deque>
#include <functional>
#include <string>

#include "boxqueue.h"
#include "loglines.h"
#include "problemnotice.h"
#include "readback.h"
#include "framereader.h"
#include "replywatch.h"
#include "userstablemodel.h"

class BandedScrollArea;
class BcpTableModel;
class ProblemBand;
class ConsoleTcpConnect;
class RtoList;
class ServerLog;
class DemoControlForm;
class QScrollArea;
class QItemSelection;
class QTableView;
class QAbstractItemModel;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kBatchIds = 100;
  static constexpr int kLoadSilenceMs = 30000;  // a reading that reports nothing this long is given up

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void setPassword(const QString& password) { sPassword = password; }
  // Takes over what the start-up's reader still holds after the login reply.
  void TakeReaderBytes(FrameReader& startupReader);
  void Begin();
  void WriteJsonToServer(Json::Value& message);
  // Sends {"Signature": signature}.
  void SendSignature(const char* signature);
  // Dispatches one received message; false when its Signature is unknown or its window missing.
  bool Dispatch(const Json::Value& message);
  QScrollArea* TopWindow() const;
  // The bytes read from the connection since the hand-over.
  qint64 BytesRead() const { return bytesRead; }
  // Every request sent that the server answers with the controller list has had its reply.
  bool ListsAnswered() const { return bcpListReplies >= bcpListRequests; }
  void SetLoadSilenceMs(int ms) { loadWatch.setInterval(ms); }
  // The top-level window at the form's size, or smaller where the screen is: a scroll bar
  // only where the screen cannot hold the form. Its frame, title bar included, is placed on
  // the screen.
  void FitTopWindow();
  // After the problem band came, went or changed: the window's size again, and its place
  // only as far as the screen then needs.
  void RefitTopWindow();
  // The size of that window: the form and the frame, within the room the screen leaves.
  static QSize TopWindowSize(const QSize& form, const QSize& room, int frame, int bar);
  ProblemBand* Band() const { return problemBand; }

  // The controllers of the server and how each is reached.
  void CreateBcpList(const Json::Value& reply);
  static int CalcProgressVal(int value);
  // The operators table.
  void InitUsersTable();
  void ClearFields();
  void clearUsersList();
  // The object list: adds the rows of the reply's list; the number of entries it held.
  int AppendToRtoList(const Json::Value& root, bool bClear);

  BcpTableModel* model = nullptr;
  UsersTableModel* modelUsers = nullptr;
  ConsoleTcpConnect* pTcp = nullptr;
  RtoList* mRtoList = nullptr;
  ServerLog* mServerLog = nullptr;
  int saveSelectedRow = -1;
  int selectedUsersRow = -1;
  FrameReader reader;
  QString sPassword;
  DemoControlForm* pDemoControl = nullptr;
  int allRtoCnt = 0;
  QList<int> mRtoIdList;
  Ui::MainWindow* ui;

 signals:
  // The program ends with this exit code (the application's event loops all end).
  void programEnded(int code);

 public slots:
  void timerStart();
  void timerExit();
  void stateChanged(int state);
  void readyRead();
  void timerEndWork();
  void one_sec_process();
  void saveUsersList();
  void modelAboutToBeReset();
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void selectionUsersChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void ControlLog(int onoff, int bcp_protocol, int level, int record_on_off, QString LogFile);
  void SendDemoCode(std::string code);
  void HideDemoControl();
  // The administrator has seen the problem lines: the band goes until the next one.
  void AcknowledgeProblems();

 private slots:
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_4_clicked();
  void on_pushButton_6_clicked();
  void on_pushButton_7_clicked();
  void on_pushButton_13_clicked();
  void on_tableView_clicked(const QModelIndex& index);
  void on_checkBoxClockSynch_clicked();
  void on_checkBoxClockMaster_clicked();
  void on_pushButton_3_clicked();
  void on_pushButton_5_clicked();
  void on_pushButton_10_clicked();
  void on_pushButton_11_clicked();
  void on_pushButton_9_clicked();
  void on_pushButton_8_clicked();
  void on_pushButton_12_clicked();
  void on_demoButton_clicked();
  void on_pushButtonExit_clicked();
  void loadFellSilent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static const MessageRoutes<MainWindow> kRoutes;

  // Reply handlers, one per Signature.
  void OnBcpList(const Json::Value& m);
  void OnBcpConfig(const Json::Value& m);
  void OnConnectionStatus(const Json::Value& m);
  void OnConfigLoading(const Json::Value& m);
  void OnConfigLoadingEnd(const Json::Value& m);
  void OnUsersList(const Json::Value& m);
  void OnProtocolParams(const Json::Value& m);
  void OnCheckAdminPassword(const Json::Value& m);
  void OnSetAdminPassword(const Json::Value& m);
  void OnAllIdList(const Json::Value& m);
  void OnRtoSublist(const Json::Value& m);
  void OnAllRtoList(const Json::Value& m);
  void OnKbdDescription(const Json::Value& m);
  void OnLogStatus(const Json::Value& m);
  void OnLogRecord(const Json::Value& m);
  // A problem line on the main window at once, whatever window is open.
  void TellProblem(const LogLine& line);
  void ShowProblems();
  // The room the screen leaves the window (its frame aside), and the window's size in it.
  QRect ScreenRoom() const;
  QSize FittedTopSize(const QSize& room) const;

  // The actions of the buttons, named for what they do.
  // The controller of the old number takes the new one.
  void RenumberController();
  // Sends the settings fields as a controller entry, new or changed.
  void AddOrEditController();
  void DeleteController();
  // Reads the selected controller's configuration out of it.
  void LoadControllerConfiguration();
  // Removes the objects the controller no longer has.
  void DeleteStaleObjects();
  void SetAdminPassword();
  void ApplyProtocolSettings();
  void DeleteOperator();
  void AddOrEditOperator();

  void Leave();
  // A result box of a reply, shown once the dispatch has returned (one "Закрыть." button).
  void TellLater(const QString& title, const QString& text, const QString& informative);
  // The notice of a lost server, then the end of the program.
  void EndAfterLoss(const QString& why);
  void SetupBcpTable();
  // Columns of a fifth of the width, the last stretched, one whole row selected at a time.
  static void SetupTableView(QTableView* view, QAbstractItemModel* tableModel);
  void RequestBcpConfig(const QString& serial);
  void FillComPortList(const Json::Value& reply, const std::string& selected);
  void SetCountLabels(const Json::Value& counts, const Json::Value& noActual);
  void SetReadingButtonsEnabled(bool enabled);
  void ShowLoading(bool shown);
  QString SelectedSerial() const;
  // Sends the settings fields as a controller entry; the request as sent.
  Json::Value SendBcpEntry(const char* command, bool withComPort);
  // The settings fields show the entry (the serial port list as it stands).
  void ShowBcpEntry(const Json::Value& entry);
  // Why the settings fields cannot be sent as a controller entry; empty when they can.
  QString BcpEntryProblem() const;
  QString RenumberProblem(const QString& oldNumber, const QString& newNumber) const;
  // A controller number of the list and the administrator's yes.
  bool NumberConfirmed(const QString& serial, const QString& title, const QString& wrong, const QString& question);
  // The next controller list the server sends in answer must (or must not) hold `serial`;
  // otherwise the box says `refusal` and `onRefused` runs. With `sent`, the entry listed
  // must also hold the settings sent; otherwise the box names those it kept instead.
  void ExpectInList(const QString& serial, bool present, const QString& title, const QString& refusal,
                    std::function<void()> onRefused = nullptr, const Json::Value& sent = Json::Value());
  void CheckListExpectations(int repliesSeen);
  void CheckKeptSettings(const QString& serial, const Json::Value& sent, const Json::Value& held);
  // Why the server kept an entry it was asked to delete, as far as the entry tells.
  static QString KeptEntryReason(const Json::Value& sent, const Json::Value& held);
  void AskVersionsOfNewLinks(const Json::Value& status);
  void CheckSavedUsers();
  QString ProtocolProblem() const;
  void CheckSettings(QVector<SentSetting>& pending, const char* title, const QString& text);
  void SetUsersEditing(bool enabled);
  void SetProtocolEditing(bool enabled);
  void RequestNextBatch();
  // True when the reply belongs to an object list load that is still wanted.
  bool TakeObjectListReply();

  BandedScrollArea* scrollArea = nullptr;
  ProblemBand* problemBand = nullptr;
  LogBacklog heldLog;               // the log lines that came before the log window existed
  ProblemNotice problems;
  ReplyWatch replyWatch;            // a server that stops answering is lost as one that closed
  std::deque<Json::Value> inbox;    // messages taken in and not yet dispatched, in order
  bool bDispatching = false;        // a dispatch is under way further up the stack
  qint64 bytesRead = 0;
  BoxQueue replyBoxes;
  QElapsedTimer clock;
  bool bStarted = false;
  bool bLeaving = false;
  bool bLossShown = false;
  QString selectedSerialToRestore;  // the controller to select again after a table reset
  QString pendingAdminPassword;     // the new password while its change is under way
  bool bPasswordChangePending = false;
  QTimer loadWatch;                 // ends a configuration reading that fell silent
  QString loadingSerial;            // the controller of the last reading asked for
  bool bObjectRequestInFlight = false;
  int staleObjectReplies = 0;       // replies still due to requests of an earlier opening
  int arrivedObjects = 0;
  QString shownSerial;              // the controller whose settings fill the fields
  struct ListExpectation {
    int dueReply;                   // the controller list reply that answers the request
    QString serial;
    bool present;
    QString title, refusal;
    std::function<void()> onRefused;
    Json::Value sent;               // the settings sent, null when only presence counts
  };
  QList<ListExpectation> listExpectations;
  int bcpListRequests = 0;          // requests answered with the controller list, sent
  int bcpListReplies = 0;           // and their replies received
  QHash<QString, int> versionPolls; // controllers up without a known version: lists asked for
  QList<ConsoleUserItem> savedUsers;  // the operators list as last sent, until it is read back
  bool bUsersSavePending = false;
  QVector<SentSetting> pendingProtocol;  // the protocol settings sent, until they are read back
  QVector<SentSetting> pendingLog;       // the log settings sent, until they are read back
};
