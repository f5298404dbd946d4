#pragma once
// The client library in one include: connector, model, configuration file, plan view and
// table models.
#include "armconfig.h"
#include "armobjects.h"
#include "connectorprompts.h"
#include "grapharea.h"
#include "graphplan.h"
#include "rtoaction.h"
#include "rtoactions.h"
#include "rtoevent.h"
#include "rtoobject.h"
#include "serverconnector.h"
#include "tablemodel.h"
#include "tablemodelcnfg.h"
#include "tcpconnect.h"
#include "visualizer.h"
