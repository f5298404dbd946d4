#pragma once
// The alarm panel: shows the alarm queue (alarmqueue.h) on the form's widgets: the text of
// the shown alarm, the counter, the accept button (blinking while the shown alarm is not
// accepted) and the arrows, and keeps the alarm sound playing while any alarm is not
// accepted. The accept button takes a press only once the alarm shown has been on the panel
// for a moment (acceptgate.h), and looks faded until then.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "acceptgate.h"
#include "alarmplayer.h"
#include "alarmqueue.h"
#include "playerclock.h"

class QDateTime;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class RTOObject;
class ServerConnector;
class WholeText;

class AlarmView : public QObject {
  Q_OBJECT

 public:
  explicit AlarmView(QWidget* parent);
  ~AlarmView() override;

  void Create();
  // programDir: where Config/Sound/Alarm.wav lies.
  void ConnectSignals(const QString& programDir);
  // The object entered an abnormal state: queued, not accepted, the sound plays; an
  // accepted alarm whose state turns graver asks for attention again. True when the object
  // came into an empty queue (the alarm caption turns red). `foundAt` valid: the state was
  // found so at that time in a list of the server (at the start, after a login), not seen
  // as it came; until the alarm's event gives its time, that time is shown marked.
  bool AddRTO(RTOObject* rto, const QDateTime& foundAt = QDateTime());
  // The object is back in a normal state: an accepted alarm leaves the queue, one not
  // accepted stays, shown as restored and sounding, until it is accepted. False exactly
  // when the queue has just become empty.
  bool RestoreRTO(RTOObject* rto);
  // The server's accept event of the object: a restored alarm leaves the queue; after the
  // operator's own accept of the shown alarm, the next one not accepted is shown. False
  // exactly when the queue has just become empty.
  bool Accepted(RTOObject* rto);
  // The server no longer holds the object: its alarm leaves the queue, whatever its state.
  // False exactly when the queue has just become empty.
  bool DropRTO(RTOObject* rto);
  // An accept asked for here of the object is not to be sent any more; true when one waited.
  bool ForgetAccept(int rtoID) { return m_queue.ForgetAccept(rtoID); }
  // An event of the object at `when`: the first abnormal one after the alarm came, or after
  // its latest restore, is its time; one as grave as the alarm after its accept is a new
  // alarm of the object. `away`: replayed for the time the workstation was away; an
  // abnormal one of an object not queued is an alarm raised meanwhile, queued. True when
  // that alarm came into an empty queue.
  bool AlarmEvent(RTOObject* rto, int eventClass, const QDateTime& when, bool away);
  void Update();
  int GetNumAbnormalRTO() const { return m_queue.Count(); }
  void ShiftRTO(int step);
  // While offline an accept clicked is held (acceptHeld tells of it). Coming online sends
  // every accept asked for here that the server has not confirmed and that is still
  // wanted (the alarm queued, not accepted elsewhere meanwhile); the names of their
  // objects are returned.
  QStringList SetOnline(bool online);
  RTOObject* CurrentRTO() const;
  // The queued alarm's time as the panel and the caption show it.
  QString AlarmTimeText(int rtoID) const;
  bool IsSoundPlaying() const { return m_sound.IsPlaying(); }
  const AlarmPlayer& Sound() const { return m_sound; }
  const AlarmQueue& Queue() const { return m_queue; }
  // A press of the accept button now applies to the alarm shown.
  bool AcceptReady() const;
  QLabel* AlarmLabel() const { return m_Label; }

  QPushButton* m_Accept = nullptr;
  QPushButton* m_Left = nullptr;
  QPushButton* m_Right = nullptr;
  QLabel* m_numAbnormalRTO = nullptr;
  ServerConnector* m_serverConnector = nullptr;

 signals:
  // The alarm shown is another one now, whatever changed it (a step, an accept, an alarm
  // leaving the queue, a new alarm): the plan, the selection and the actions follow it.
  void selectChanged(int rtoID);
  void acceptHeld(const QString& objectName);
  // An accept of the object's alarm went to the server.
  void acceptSent(int rtoID);

 private slots:
  void TimerBlinkSlot();
  void AcceptPressed();
  void LeftPressed() { ShiftRTO(-1); }
  void RightPressed() { ShiftRTO(1); }

 private:
  RTOObject* ObjectOf(int rtoID) const;
  // The accept button, the counter and the sound as the queue says.
  void ShowQueueState();
  // After a restore or an accept of `rto`; false exactly when the queue has just become empty.
  bool AfterQueueChange(RTOObject* rto);
  // Emits selectChanged when the queue shows another alarm than it did last time; that, or
  // the alarm shown asking anew, gives the operator a moment before an accept is taken.
  void FollowShown();
  // The accept button faded (and not blinking) while it takes no press, for as long as that
  // lasts.
  void ShowAcceptReadiness();
  int m_shownID = 0;  // the alarm shown as last announced
  bool m_shownAsks = false;  // and it was not accepted
  PlayerClock m_clock;
  AcceptGate m_acceptGate;
  QTimer* m_acceptReadyTimer;
  QGraphicsOpacityEffect* m_notReadyLook = nullptr;  // on the accept button
  bool m_online = true;
  void SendAccept(int rtoID);
  // After the queue took a state or an event of the alarm, whose time was `before`.
  void NoteTimeOrigin(int rtoID, const QDateTime& before, bool found);
  QSet<int> m_foundTime;  // alarms whose time is when they were found, not their event's

  QLabel* m_Label = nullptr;
  WholeText* m_labelText = nullptr;  // keeps m_Label's text whole
  QList<RTOObject*> m_abnormalRTO;  // the queued objects, to find them by id
  QHash<int, QString> m_alarmState;  // the shown name of what each queued alarm is; its class is the queue's
  AlarmQueue m_queue;
  QWidget* m_Parent;
  QString m_bAcceptSS;
  int m_revBlink = 0;
  QTimer* m_BlinkAbuttonTimer;
  AlarmPlayer m_sound;
};
