#pragma once
// The icon-set chooser: one entry per icon set of an object's draw type.
#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class CooiseSign;
}

class ChooiseSign : public QDialog {
  Q_OBJECT

 public:
  explicit ChooiseSign(QWidget* parent = nullptr);
  ~ChooiseSign() override;

  void SetSignList(const QStringList* list);
  // The first selected entry's text (kept in m_sName), or null when nothing is selected.
  QString* GetSignName();

  Ui::CooiseSign* ui;
  QString m_sName;
};
