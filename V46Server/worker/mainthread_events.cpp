// The worker's names for the steps of the event road, and the protocol lines of the events.
#include <QTimer>

#include "localclock.h"
#include "ServerDefines.h"
#include "global_def.h"
#include "mainthread.h"
#include "protocolfiles.h"
#include "threadpayload.h"
#include "serverconfig.h"

// The road's own names on the worker; the road is EventRoad (eventroad.h).
void CMainThread::SetRtoListForEventMonitoring(const Json::Value& request, int id) {
  SendLinksDown(mEventRoad.Subscribe(request, id));
}

void CMainThread::SendRtoEventToListener(long rtoId, Json::Value& message) {
  mEventRoad.SendToSubscribers(rtoId, message);
}

void CMainThread::BroadCastToListener(long serial, Json::Value& message) {
  mEventRoad.BroadcastLinkStatus(serial, message);
}

void CMainThread::SendFrame(const std::string& frame, int id) {
  PostOwned<MES_SEND_BUFFER>(*this, FrameBytes(frame), static_cast<long>(frame.size()), id);
}

void CMainThread::WriteEventToLog(const QString& line) {
  if (!mainConfig["Protocol"].isObject()) mainConfig["Protocol"] = Json::Value(Json::objectValue);
  if (mProtocolWriter.Write(mainConfig["Protocol"], DEF_ROOT_DIR, mCurrentFileProtocolSize, mProtocolLinesCounted, line,
                            CurrentLocalTime()))
    ScheduleConfigSave();
}

// The name of a new protocol file reaches ServerConfig.cfg within a second: under a burst of
// events one durable write serves many rotations. Until then a restart appends to the
// previous file and counts its lines again.
void CMainThread::ScheduleConfigSave() {
  if (mConfigSavePending) return;
  mConfigSavePending = true;
  QTimer::singleShot(1000, this, [this] { FlushConfigSave(); });
}

void CMainThread::FlushConfigSave() {
  if (!mConfigSavePending) return;
  mConfigSavePending = false;
  SaveConfigurationToFile();
}
