// armconf.dat bytes: what the reader accepts is written again and read back the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "armconfig.h"
#include "graphplan.h"
#include "visualizer.h"

namespace {

void Free(QList<GraphPlan*>& plans) {
  for (GraphPlan* gp : plans) qDeleteAll(gp->m_Visualizers);
  qDeleteAll(plans);
  plans.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  QList<GraphPlan*> plans;
  QList<int> ids;
  if (!ARMConfig::Parse(bytes, &plans, &ids)) {
    if (!plans.isEmpty() || !ids.isEmpty()) abort();  // a refused file adds nothing
    return 0;
  }
  const QByteArray again = ARMConfig::Serialize("ip", plans, ids);
  QList<GraphPlan*> plans2;
  QList<int> ids2;
  if (!ARMConfig::Parse(again, &plans2, &ids2) || ids2 != ids || plans2.size() != plans.size()) abort();
  if (ARMConfig::Serialize("ip", plans2, ids2) != again) abort();
  Free(plans);
  Free(plans2);
  return 0;
}
