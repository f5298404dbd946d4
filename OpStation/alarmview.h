#pragma once
// The alarm queue: the workstation's objects in an abnormal state in order of arrival,
// one of them current, the accept button blinking until the current alarm is accepted,
// and the alarm sound played by the external player "aplay".
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class RTOObject;
class ServerConnector;

class AlarmView : public QObject {
  Q_OBJECT

 public:
  explicit AlarmView(QWidget* parent);
  ~AlarmView() override;

  void Create();
  // programDir: where Config/Sound/Alarm.wav lies.
  void ConnectSignals(const QString& programDir);
  void AddRTO(RTOObject* rto, bool sound);
  bool RemoveRTO(RTOObject* rto);  // false exactly when the queue has just become empty
  void Update();
  int GetNumAbnormalRTO() const { return m_abnormalRTO.size(); }
  void UpdateAcceptButton();
  void ShiftRTO(int step);
  RTOObject* CurrentRTO() const { return m_currentRTO; }
  bool WasAlarm() const { return m_wasAlarm; }
  bool IsSoundPlaying() const { return m_soundProc.state() != QProcess::NotRunning; }
  QLabel* AlarmLabel() const { return m_Label; }

  QPushButton* m_Accept = nullptr;
  QPushButton* m_Left = nullptr;
  QPushButton* m_Right = nullptr;
  QLabel* m_numAbnormalRTO = nullptr;
  ServerConnector* m_serverConnector = nullptr;

 signals:
  void selectChanged(int rtoID);

 private slots:
  void TimerBlinkSlot();
  void AcceptPressed();
  void LeftPressed() { ShiftRTO(-1); }
  void RightPressed() { ShiftRTO(1); }

 private:
  int IndexOf(int rtoID) const;
  void StopSound();
  void StartSound();

  bool m_wasAlarm = false;
  QLabel* m_Label = nullptr;
  QList<RTOObject*> m_abnormalRTO;
  RTOObject* m_currentRTO = nullptr;
  QWidget* m_Parent;
  QString m_bAcceptSS;
  int m_revBlink = 0;
  QTimer* m_BlinkAbuttonTimer;
  QString m_wavName;
  QProcess m_soundProc;
  QStringList m_sl;
  QElapsedTimer m_soundStarted;  // when the player was last started
};
