#pragma once
// Shared pieces of the library's tests: the application object and the debug lines; the
// waits and the prompts that answer the connector's boxes come from the client harness.
#include <QList>
#include <QVariant>
#include <QString>
#include <QtGlobal>
#include <QStringList>

#include "eventwait.h"
#include "recordingboxes.h"

class GraphPlan;

// Frees the plans with their icons and empties the list.
void FreePlans(QList<GraphPlan*>& plans);

// Creates the one QApplication of the test program (offscreen) on first use.
void EnsureApp();
// A fixture base that creates the application before the fixture's own members.
struct WithApp {
  WithApp() { EnsureApp(); }
};

// Collects the debug and warning lines written while it lives.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  QStringList Lines() const;

 private:
  QtMessageHandler m_old;
};

// The fields of the `i`-th event an eventRecieved spy caught, in the order of ReceivedEvent.
QList<QVariant> EventFields(const class QSignalSpy& events, int i);
