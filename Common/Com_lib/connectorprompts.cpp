/*
 * Shows the default waiting box without blocking, and a modal notice when the connection breaks.
 */
#include "connectorprompts.h"

#include <QMessageBox>

ConnectorPrompts::~ConnectorPrompts() { delete m_box; }

void ConnectorPrompts::OpenWait(const QString& text, std::function<void()> onAbort) {
  // A second OpenWait replaces the first box, whose onAbort then no longer runs.
  CloseWait();
  m_box = new QMessageBox(QMessageBox::NoIcon, " ", text);
  m_box->addButton("Прервать.", QMessageBox::RejectRole);
  m_box->setModal(true);
  // The button, Escape and the window's close all finish the box.
  QObject::connect(m_box, &QDialog::finished, m_box, [onAbort] { onAbort(); });
  m_box->show();
}

void ConnectorPrompts::CloseWait() {
  if (!m_box) return;
  QMessageBox* box = m_box;
  m_box = nullptr;
  // Disconnecting first keeps onAbort from running when the wait, rather than the user, ends the
  // box; deleteLater defers the deletion to the event loop.
  box->disconnect();
  box->hide();
  box->deleteLater();
}

void ConnectorPrompts::ShowConnectionBroken() {
  QMessageBox box(QMessageBox::NoIcon, "Ошибка подключения.", "Разрыв соединения с сервером. ");
  box.addButton("Выход", QMessageBox::RejectRole);
  box.exec();
}
