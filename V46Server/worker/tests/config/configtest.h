/*
 * Helpers shared by the configuration tests. They build controllers, and fill in their zones,
 * detectors and user words through the CBcp test accessors. CoreFixture points the server at a
 * temporary directory, resets the registry and the id counters, and creates a CMainThread that is
 * never started. It catches the core's message 3, frees the frame it carries and stores the parsed
 * JSON in replies. Controllers made by Controller are owned by the fixture and registered with the
 * core through WorkerTestPeer.
 */
#pragma once
// Shared pieces of the configuration tests: a server directory, a core that is never
// started, controllers whose configuration the test writes, and the core's replies.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cbcp.h"
#include "global_def.h"
#include "idsfile.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "romtexts.h"
#include "rtoregistry.h"
#include "serverconfig.h"
#include "workertestpeer.h"

namespace cfgtest {

inline std::unique_ptr<CBcp> MakeBcp(uint16_t serial) {
  return std::make_unique<CBcp>(serial, "127.0.0.1", "255.255.255.0", "0.0.0.0", 0, udp, 2000, nullptr, nullptr);
}

inline RObjectNumber Ron(const char* text) {
  RObjectNumber r;
  r.StringToRON(text);
  return r;
}

inline void SetWord(CBcp& bcp, unsigned id, const char* utf8) {
  // User words start at id 128, so id 128 is slot 0. At most one byte less than the slot is
  // copied, so the slot's last byte is never written.
  std::strncpy(bcp.WordsForTests()[id - 128].Rec, utf8, sizeof bcp.WordsForTests()[0].Rec - 1);
}

inline ZoneConfig* AddZone(CBcp& bcp, const char* number, uint8_t word, uint8_t view = 0) {
  RZone z;
  z.Name = Ron(number);
  z.StringNamePointer = word;
  // Only the low two bits of view are kept, so the tests use view modes 0 to 3.
  z.ViewMode = view & 3;
  // The zone is allocated with new and appended to the controller's list. The tests free the list
  // with qDeleteAll before they build a new configuration.
  auto* zone = new ZoneConfig(z);
  bcp.ZonesForTests().append(zone);
  return zone;
}

inline void AddTco(CBcp& bcp, ZoneConfig* zone, uint16_t id, uint8_t type, const char* number, uint8_t word,
                   uint8_t view = 0) {
  TCO t{};
  t.ID = {bcp.SerialNumber(), id};
  t.Type = type;
  t.Name = Ron(number);
  t.StringNamePointer = word;
  t.Flags = TCOFlagsWord();
  t.Flags.ViewMode = view & 3;
  // The detector names its zone by the zone's object number, and that number is what ties the two
  // together in the merge.
  t.RelatedZone = zone->zone.Name;
  zone->TcoCfgList.append(new TcoConfig(t));
}

// A server directory with a fresh registry and fresh counters, and a core that is never
// started; its replies are collected.
class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetServerPaths(dir.path(), false);
    QDir().mkpath(DEF_ROOT_DIR);
    mainConfig = DefaultServerConfig();
    ResetIdCountersForTest();
    Registry().Clear();
    core = std::make_unique<CMainThread>(false);
    QObject::connect(core.get(), &CThread::sPostMessage, [this](long mes, long w, long l, long) {
      // Only message 3 carries a reply frame. Its w is a new[] buffer of l bytes, which this
      // handler deletes.
      if (mes != 3) return;
      char* bytes = reinterpret_cast<char*>(w);
      const std::string frame(bytes, static_cast<size_t>(l));
      delete[] bytes;
      Json::Value v;
      // The frame's last two bytes are cut off before the JSON is parsed.
      JsonFrame::Parse(frame.substr(0, frame.size() - 2), v);
      replies.push_back(v);
    });
  }
  void TearDown() override {
    // The core is destroyed first. The shared registry and the counters are then reset so that the
    // next test starts clean.
    core.reset();
    Registry().Clear();
    ResetIdCountersForTest();
  }
  CBcp& Controller(uint16_t serial) {
    bcps.push_back(MakeBcp(serial));
    WorkerTestPeer::RegisterBcp(*core, bcps.back().get());
    return *bcps.back();
  }
  void Merge(CBcp& bcp) { WorkerTestPeer::SaveRtoConfig(*core, bcp.SerialNumber()); }
  QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  std::unique_ptr<CMainThread> core;
  std::vector<std::unique_ptr<CBcp>> bcps;
  std::vector<Json::Value> replies;
};

}  // namespace cfgtest
