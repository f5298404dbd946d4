#pragma once
// An action button of the selected object: its click carries the action id.
#include <QPushButton>
#include <QString>

class CCommandButton : public QPushButton {
  Q_OBJECT

 public:
  CCommandButton(int actionID, const QString& name, QWidget* parent);
  ~CCommandButton() override;

  QString m_Name;
  int m_actionID;

 signals:
  void clicked(int actionID);

 private slots:
  void onClick();
};
