#pragma once
// The boxes the connector shows while it waits, behind one seam so that tests answer
// them without a human. The default shows real message boxes.
#include <QString>
#include <functional>

class ConnectorPrompts {
 public:
  virtual ~ConnectorPrompts() = default;
  // Opens the waiting box with `text` and the button "Прервать."; `onAbort` runs when the
  // user presses it. The box stays until CloseWait.
  virtual void OpenWait(const QString& text, std::function<void()> onAbort) = 0;
  virtual void CloseWait() = 0;
  // The notice "Разрыв соединения с сервером. " (modal in the default).
  virtual void ShowConnectionBroken() = 0;
};

// Real message boxes.
class MessageBoxPrompts : public ConnectorPrompts {
 public:
  ~MessageBoxPrompts() override;
  void OpenWait(const QString& text, std::function<void()> onAbort) override;
  void CloseWait() override;
  void ShowConnectionBroken() override;

 private:
  class QMessageBox* m_box = nullptr;
};
