#pragma once
// One configurator window with what it stands on: a site, the scripted server answering
// password "pw", and the seams that answer for the user.
#include <memory>

#include "configtestkit.h"
#include "objectserver.h"

struct ConfiguratorSession {
  TestSite site;
  ObjectServer server{"pw"};
  TestDialogs dialogs;
  RecordingPrompts prompts;
  std::unique_ptr<MainWindow> window;
};
