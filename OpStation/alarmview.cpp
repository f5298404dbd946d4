/*
 * Drives the alarm panel from an AlarmQueue. Each input from the server (AddRTO, AlarmEvent,
 * RestoreRTO, Accepted, DropRTO) passes the object's id to the queue, then redraws through
 * ShowQueueState, Update or AfterQueueChange, and finally calls FollowShown. The queue holds only
 * ids: m_abnormalRTO maps them back to objects, m_alarmState keeps the state name shown after a
 * restore, and m_foundTime marks alarms timed when they were found, not by their event; all three
 * are cleared once the queue drops the id. FollowShown restarts the accept gate whenever the shown
 * alarm changes or asks anew, and the button stays faded until the gate reports no wait.
 */
#include "alarmview.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "captiontext.h"
#include "rocomlib.h"
#include "rtoevent.h"
#include "stationpaths.h"
#include "wholetext.h"

namespace {
const char* const kAcceptRed = "background-color: rgb(255, 0, 0);";
const char* const kAcceptRedWhite = "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);";
constexpr int kBlinkMs = 500;
constexpr int kLeastLabelPoints = 8;
constexpr qreal kNotReadyOpacity = 0.35;
const char* const kRestoredMark = " (восстановлено)";
}  // namespace

// The QObject itself has no parent; both timers are its children. The readiness timer is
// single-shot: it fires once, when the gate's wait ends.
AlarmView::AlarmView(QWidget* parent)
    : QObject(nullptr), m_acceptReadyTimer(new QTimer(this)), m_Parent(parent), m_BlinkAbuttonTimer(new QTimer(this)) {
  connect(m_BlinkAbuttonTimer, &QTimer::timeout, this, &AlarmView::TimerBlinkSlot);
  m_acceptReadyTimer->setSingleShot(true);
  connect(m_acceptReadyTimer, &QTimer::timeout, this, &AlarmView::ShowAcceptReadiness);
}

AlarmView::~AlarmView() = default;

void AlarmView::Create() {
  m_Label = new QLabel(m_Parent);
  QFont f = m_Label->font();
  f.setPointSize(12);
  m_Label->setFont(f);
  m_Label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  m_Label->setMinimumSize(256, 110);
  m_Label->setFrameShape(QFrame::Panel);
  m_Label->setFrameShadow(QFrame::Raised);
  m_Label->setMidLineWidth(3);
  m_Label->setTextFormat(Qt::RichText);
  m_Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_labelText = new WholeText(m_Label, kLeastLabelPoints);  // a long name stays whole
}

void AlarmView::ConnectSignals(const QString& programDir) {
  connect(m_Accept, &QPushButton::clicked, this, &AlarmView::AcceptPressed);
  connect(m_Left, &QPushButton::clicked, this, &AlarmView::LeftPressed);
  connect(m_Right, &QPushButton::clicked, this, &AlarmView::RightPressed);
  // The button's own style is kept to restore it when the queue empties, and it also serves as the
  // blink's off phase.
  m_bAcceptSS = m_Accept->styleSheet();
  // Parented to the button; it stays disabled until a wait begins.
  m_notReadyLook = new QGraphicsOpacityEffect(m_Accept);
  m_notReadyLook->setOpacity(kNotReadyOpacity);
  m_notReadyLook->setEnabled(false);
  m_Accept->setGraphicsEffect(m_notReadyLook);
  m_sound.SetFile(StationPaths::AlarmSound(programDir));
}

RTOObject* AlarmView::ObjectOf(int rtoID) const {
  for (RTOObject* rto : m_abnormalRTO)
    if (rto->m_ID == rtoID) return rto;
  return nullptr;
}

RTOObject* AlarmView::CurrentRTO() const { return ObjectOf(m_queue.Current()); }

bool AlarmView::AddRTO(RTOObject* rto, const QDateTime& foundAt) {
  if (!rto) return false;
  // Recorded for every state, also one that changes nothing in the queue, so the restored text
  // names the latest state seen.
  m_alarmState[rto->m_ID] = rto->stateFName;  // what the alarm is, shown also after its restore
  const bool queued = m_queue.Contains(rto->m_ID);
  const bool intoEmpty = m_queue.Count() == 0;
  // The time before the change lets NoteTimeOrigin tell whether this call set it.
  const QDateTime before = m_queue.AlarmTime(rto->m_ID);
  const bool found = foundAt.isValid();
  const bool asksAnew = m_queue.Add(rto->m_ID, rto->stateType, found ? foundAt : QDateTime::currentDateTime());
  // Its own event may have come first; a graver state of a queued alarm waits for its own.
  if (asksAnew && !queued && rto->m_lastEventIsAlarm && rto->GetAlarmEvent())
    m_queue.EventAt(rto->m_ID, rto->stateType, rto->GetAlarmEvent()->m_DateTime);
  NoteTimeOrigin(rto->m_ID, before, found);
  if (!asksAnew) {
    ShowQueueState();  // still one alarm, but now a graver one that may take the panel
    FollowShown();
    return false;
  }
  // A queued object, whether raised again or back from restored, is already in the list.
  if (!queued) m_abnormalRTO.append(rto);
  ShowQueueState();
  FollowShown();
  // True only when this alarm is the first in the queue.
  return intoEmpty;
}

bool AlarmView::RestoreRTO(RTOObject* rto) {
  // A null object counts as "the queue is not empty".
  if (!rto) return true;
  // Cleared even when the object is not queued, so a later AddRTO does not take this old event's
  // time.
  rto->m_lastEventIsAlarm = false;  // that alarm is over: its event belongs to no later one
  if (!m_queue.Restore(rto->m_ID)) return true;
  const bool notEmpty = AfterQueueChange(rto);
  FollowShown();
  return notEmpty;
}

bool AlarmView::Accepted(RTOObject* rto) {
  if (!rto) return true;
  if (!m_queue.Accept(rto->m_ID)) return true;
  const bool notEmpty = AfterQueueChange(rto);
  FollowShown();
  return notEmpty;
}

bool AlarmView::DropRTO(RTOObject* rto) {
  if (!rto || !m_queue.Remove(rto->m_ID)) return true;
  const bool notEmpty = AfterQueueChange(rto);
  FollowShown();
  return notEmpty;
}

bool AlarmView::AfterQueueChange(RTOObject* rto) {
  // The side data goes only when the queue let the alarm go; a restored alarm that stays keeps its
  // state name for the restored text.
  if (!m_queue.Contains(rto->m_ID)) {
    m_abnormalRTO.removeAll(rto);
    m_alarmState.remove(rto->m_ID);
    m_foundTime.remove(rto->m_ID);
  }
  ShowQueueState();
  if (m_queue.Count() > 0) {
    Update();
    return true;
  }
  m_Label->setText(QString());
  return false;
}

bool AlarmView::AlarmEvent(RTOObject* rto, int eventClass, const QDateTime& when, bool away) {
  if (!rto) return false;
  const bool queued = m_queue.Contains(rto->m_ID);
  const bool intoEmpty = m_queue.Count() == 0;
  const QDateTime before = m_queue.AlarmTime(rto->m_ID);
  const bool asksAnew = m_queue.EventAt(rto->m_ID, eventClass, when, away);
  // found is false because an event's time is never a found time, so a time changed here clears
  // the mark.
  NoteTimeOrigin(rto->m_ID, before, false);
  if (asksAnew) {
    if (!queued) {
      // Raised and restored while the workstation was away: heard and shown as such.
      m_abnormalRTO.append(rto);
      m_alarmState[rto->m_ID] = rto->GetAlarmEvent() ? rto->GetAlarmEvent()->m_Name : rto->stateFName;
      // The entry was appended as restored; if the object is in an alarm state now, Add takes its
      // restored branch and clears that mark.
      if (IsAlarmState(rto->stateType)) m_queue.Add(rto->m_ID, rto->stateType, when);
    }
    ShowQueueState();
  }
  if (m_queue.Current() == rto->m_ID) Update();
  FollowShown();
  // True only when this call queued the object into an empty queue; raising an already queued
  // alarm again never counts.
  return !queued && intoEmpty && m_queue.Contains(rto->m_ID);
}

void AlarmView::NoteTimeOrigin(int rtoID, const QDateTime& before, bool found) {
  // Example: at login AddRTO passes foundAt and the new entry's time moves from invalid to
  // foundAt, so the id is marked; once an event gives the time, HasEventTime clears the mark. A
  // call that leaves the time unchanged leaves the mark as it was.
  if (m_queue.HasEventTime(rtoID) || (!found && m_queue.AlarmTime(rtoID) != before)) m_foundTime.remove(rtoID);
  else if (found && m_queue.AlarmTime(rtoID) != before) m_foundTime.insert(rtoID);
}

QString AlarmView::AlarmTimeText(int rtoID) const {
  const QDateTime when = m_queue.AlarmTime(rtoID);
  return m_foundTime.contains(rtoID) ? CaptionText::FoundTimeText(when) : CaptionText::TimeText(when);
}

void AlarmView::FollowShown() {
  const int shown = m_queue.Current();
  const bool asks = shown != 0 && !m_queue.IsAccepted(shown);
  // A newly shown alarm, or the shown one asking again after its accept, restarts the gate from
  // now; ShowAcceptReadiness then fades the button for whatever wait the gate reports.
  if (shown != m_shownID || (asks && !m_shownAsks)) {
    m_acceptGate.Changed(m_clock.NowMs());
    ShowAcceptReadiness();
  }
  m_shownAsks = asks;
  if (shown == m_shownID) return;
  m_shownID = shown;
  // No signal is sent for an empty queue (id 0).
  if (shown != 0) emit selectChanged(shown);
}

void AlarmView::ShowQueueState() {
  m_numAbnormalRTO->setText(m_queue.Counter());
  switch (m_queue.AcceptButton()) {
    case AlarmQueue::Button::Disabled:
      m_BlinkAbuttonTimer->stop();
      m_Accept->setStyleSheet(m_bAcceptSS);
      m_Accept->setEnabled(false);
      break;
    case AlarmQueue::Button::Blinking:
      m_Accept->setEnabled(true);
      if (!AcceptReady()) {  // steady and faded until it takes a press
        m_BlinkAbuttonTimer->stop();
        m_Accept->setStyleSheet(kAcceptRed);
      } else if (!m_BlinkAbuttonTimer->isActive()) {
        m_Accept->setStyleSheet(kAcceptRed);
        m_revBlink = 0;
        m_BlinkAbuttonTimer->start(kBlinkMs);
      }
      break;
    case AlarmQueue::Button::Steady:
      m_Accept->setEnabled(true);
      m_BlinkAbuttonTimer->stop();
      m_Accept->setStyleSheet(kAcceptRedWhite);
      break;
  }
  // Runs on every queue change, so the sound follows SoundWanted; SetWanted starts nothing while a
  // player already runs.
  m_sound.SetWanted(m_queue.SoundWanted());
}

void AlarmView::TimerBlinkSlot() {
  ++m_revBlink;
  // Odd ticks show red with white text and even ticks the button's own style; the first tick after
  // a start shows red with white text.
  m_Accept->setStyleSheet(m_revBlink % 2 ? QString(kAcceptRedWhite) : m_bAcceptSS);
  // Drawn at once: a late blink (the thread busy, say, starting the player again) would
  // otherwise be undone by the next before either phase reached the screen.
  m_Accept->repaint();
}

void AlarmView::Update() {
  RTOObject* o = CurrentRTO();
  if (!o) return;
  const QString br = CaptionText::kLineBreak;
  // A restored alarm shows the state name recorded when it was added, plus the restored mark,
  // because the object's current state name would be the normal one.
  const QString state = m_queue.IsRestored(o->m_ID) ? m_alarmState.value(o->m_ID) + kRestoredMark : o->stateFName;
  m_labelText->SetText(o->GetType() + br + CaptionText::NameLines(o->GetName()) + br + state + br +
                       AlarmTimeText(o->m_ID));
  m_numAbnormalRTO->setText(m_queue.Counter());
}

void AlarmView::ShiftRTO(int step) {
  if (!m_queue.Step(step)) return;
  ShowQueueState();
  Update();
  FollowShown();
}

bool AlarmView::AcceptReady() const {
  return m_queue.Current() != 0 && m_acceptGate.ReadyInMs(m_clock.NowMs()) == 0;
}

void AlarmView::ShowAcceptReadiness() {
  // On an empty queue there is no wait, so the fade is removed.
  const qint64 wait = m_queue.Current() == 0 ? 0 : m_acceptGate.ReadyInMs(m_clock.NowMs());
  // Null until ConnectSignals creates it.
  if (m_notReadyLook) m_notReadyLook->setEnabled(wait > 0);
  // The single-shot timer calls back here when the wait ends; that removes the fade and, through
  // ShowQueueState, starts the blink.
  if (wait > 0) m_acceptReadyTimer->start(int(wait));
  ShowQueueState();
}

void AlarmView::AcceptPressed() {
  RTOObject* current = CurrentRTO();
  if (!m_serverConnector || !current) return;
  if (!m_acceptGate.Take(m_clock.NowMs())) return;  // the alarm shown came too late to be seen
  ShowAcceptReadiness();
  // Recorded before sending, so an accept that is held offline or lost on the way stays in
  // AcceptsUnconfirmed for SetOnline.
  m_queue.AcceptAsked();
  if (m_online) SendAccept(current->m_ID);
  else emit acceptHeld(current->GetName());
}

void AlarmView::SendAccept(int rtoID) {
  m_serverConnector->SendRequest(ServerConnector::kEventAccept, QString::number(rtoID), 0);
  emit acceptSent(rtoID);
}

// An accept sent before the loss may have been lost with the connection: unless its
// confirmation came meanwhile, it goes out again.
QStringList AlarmView::SetOnline(bool online) {
  const bool wasOnline = m_online;
  m_online = online;
  QStringList names;
  // Sends only on a change from offline to online; staying online or going offline sends nothing.
  if (!online || wasOnline || !m_serverConnector) return names;
  for (int id : m_queue.AcceptsUnconfirmed()) {
    // SendAccept does not drop the id: it leaves the list only on the server's accept or the
    // alarm's removal, so an unconfirmed accept is sent again at each reconnect.
    SendAccept(id);
    // An id with no object here is still sent, but not named.
    if (RTOObject* rto = ObjectOf(id)) names << rto->GetName();
  }
  return names;
}
