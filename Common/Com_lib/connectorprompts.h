#pragma once
// The boxes the connector shows while it waits, behind one seam so that tests answer
// them without a human; the defaults show the real boxes. A waiting box is no question:
// the wait closes it (or its button ends the wait), so it has a seam of its own beside
// each program's message boxes, of the same shape.
#include <QString>
#include <functional>

class QMessageBox;

class ConnectorPrompts {
 public:
  virtual ~ConnectorPrompts();
  // Opens the waiting box with `text` and the button "Прервать."; `onAbort` runs when the
  // user presses it. The box stays until CloseWait.
  virtual void OpenWait(const QString& text, std::function<void()> onAbort);
  virtual void CloseWait();
  // The notice "Разрыв соединения с сервером. " (modal in the default).
  virtual void ShowConnectionBroken();

 private:
  QMessageBox* m_box = nullptr;  // the open waiting box of the default
};
