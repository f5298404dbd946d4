#include "alarmview.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "captiontext.h"
#include "rocomlib.h"
#include "stationpaths.h"

namespace {
const char* const kAcceptRed = "background-color: rgb(255, 0, 0);";
constexpr qint64 kSoundRestartMs = 1000;
const char* const kAcceptRedWhite = "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);";
}  // namespace

AlarmView::AlarmView(QWidget* parent) : QObject(nullptr), m_Parent(parent), m_BlinkAbuttonTimer(new QTimer(this)) {
  connect(m_BlinkAbuttonTimer, &QTimer::timeout, this, &AlarmView::TimerBlinkSlot);
}

AlarmView::~AlarmView() { StopSound(); }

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
}

void AlarmView::ConnectSignals(const QString& programDir) {
  connect(m_Accept, &QPushButton::clicked, this, &AlarmView::AcceptPressed);
  connect(m_Left, &QPushButton::clicked, this, &AlarmView::LeftPressed);
  connect(m_Right, &QPushButton::clicked, this, &AlarmView::RightPressed);
  m_bAcceptSS = m_Accept->styleSheet();
  m_wavName = StationPaths::AlarmSound(programDir);
  m_sl = QStringList{m_wavName};
}

int AlarmView::IndexOf(int rtoID) const {
  for (int i = 0; i < m_abnormalRTO.size(); ++i)
    if (m_abnormalRTO[i]->m_ID == rtoID) return i;
  return -1;
}

void AlarmView::StopSound() {
  if (m_soundProc.state() == QProcess::NotRunning) return;
  m_soundProc.kill();
  m_soundProc.waitForFinished(1000);
}

// A new alarm starts the sound from its beginning, except within a second of the last start
// while it still plays: a burst of alarms then costs one player, not one per alarm.
void AlarmView::StartSound() {
  const bool playingFresh = m_soundProc.state() != QProcess::NotRunning && m_soundStarted.isValid() &&
                            m_soundStarted.elapsed() < kSoundRestartMs;
  if (playingFresh) return;
  StopSound();
  // The player gets the file as its one argument: no shell reads it.
  m_soundProc.start("aplay", m_sl);
  m_soundStarted.start();
}

void AlarmView::AddRTO(RTOObject* rto, bool sound) {
  if (!rto || IndexOf(rto->m_ID) >= 0) return;
  if (sound) StartSound();
  m_Accept->setEnabled(true);
  m_Accept->setStyleSheet(kAcceptRed);
  m_abnormalRTO.append(rto);
  // The new alarm waits for acceptance; the operator keeps looking at the first one.
  rto->m_alarmNotAccepted = true;
  m_currentRTO = m_abnormalRTO.first();
  m_revBlink = 0;
  m_BlinkAbuttonTimer->start(500);
  m_wasAlarm = false;
}

bool AlarmView::RemoveRTO(RTOObject* rto) {
  if (m_abnormalRTO.isEmpty()) return true;
  if (!rto) return true;
  int position = m_currentRTO ? m_abnormalRTO.indexOf(m_currentRTO) : 0;
  for (int i = m_abnormalRTO.size() - 1; i >= 0; --i) {
    if (m_abnormalRTO[i]->m_ID != rto->m_ID) continue;
    m_abnormalRTO.removeAt(i);
    if (i < position) --position;
  }
  m_wasAlarm = true;
  if (m_abnormalRTO.isEmpty()) {
    m_currentRTO = nullptr;
    m_Label->setText(QString());
    m_numAbnormalRTO->setText("0");
    m_BlinkAbuttonTimer->stop();
    m_Accept->setStyleSheet(m_bAcceptSS);
    m_Accept->setEnabled(false);
    m_wasAlarm = false;
    return false;
  }
  // The current object stays one of the queue: the one that took the removed one's place.
  if (!m_abnormalRTO.contains(m_currentRTO))
    m_currentRTO = m_abnormalRTO.at(qBound(0, position, m_abnormalRTO.size() - 1));
  return true;
}

void AlarmView::TimerBlinkSlot() {
  ++m_revBlink;
  m_Accept->setStyleSheet(m_revBlink % 2 ? QString(kAcceptRedWhite) : m_bAcceptSS);
}

void AlarmView::UpdateAcceptButton() {
  if (!m_currentRTO) return;
  if (!m_currentRTO->m_alarmNotAccepted) {
    m_BlinkAbuttonTimer->stop();
    m_Accept->setStyleSheet(kAcceptRedWhite);
  }
  StopSound();
}

void AlarmView::Update() {
  if (!m_currentRTO) return;
  RTOObject* o = m_currentRTO;
  const QString br = CaptionText::kLineBreak;
  m_Label->setText(o->GetType() + br + CaptionText::NameLines(o->GetName()) + br + o->stateFName + br +
                   o->GetAlarmDataTime());
  m_numAbnormalRTO->setText(QString::number(m_abnormalRTO.indexOf(o) + 1) + ":" +
                            QString::number(m_abnormalRTO.size()));
}

void AlarmView::ShiftRTO(int step) {
  const int position = m_abnormalRTO.indexOf(m_currentRTO) + step;
  if (!m_currentRTO || position < 0 || position >= m_abnormalRTO.size()) return;
  m_currentRTO = m_abnormalRTO[position];
  UpdateAcceptButton();
  emit selectChanged(m_currentRTO->m_ID);
  Update();
}

void AlarmView::AcceptPressed() {
  if (!m_serverConnector || !m_currentRTO) return;
  m_serverConnector->SendRequest(6, QString::number(m_currentRTO->m_ID), 0);
}
