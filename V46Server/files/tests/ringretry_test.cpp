// Saves the ring file does not take stay with the writer and are stored once it can: the
// clients may have them meanwhile (tried), the controllers are told only what is stored.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "eventring.h"

namespace {

std::string EventText(uint32_t n) { return "{\n   \"EventCurrentId\" : \"" + std::to_string(n) + "\"\n}\n"; }

}  // namespace

TEST(RingRetry, ABatchTheFileDidNotTakeIsKeptAndStoredOnceTheFileCanBeHad) {
  QTemporaryDir dir;
  const QString later = dir.path() + "/later";  // missing: the file cannot be made yet
  EventRing ring(later + "/SaveProtQue.dat");
  ring.Read();
  for (uint32_t n = 1; n <= 5; ++n) ASSERT_TRUE(ring.Save(1, n, EventText(n)));
  ring.WaitWritten();
  RingWrittenMark& mark = *ring.WrittenMark();
  EXPECT_EQ(mark.Written(), 5u);
  EXPECT_EQ(mark.Stored(), 0u);

  ASSERT_TRUE(QDir().mkpath(later));
  EXPECT_TRUE(mark.WaitUntil([&] { return mark.Stored() >= 5; }, 10000)) << "stored " << mark.Stored();
  ASSERT_TRUE(ring.Save(1, 6, EventText(6)));
  ring.WaitWritten();
  EXPECT_EQ(mark.Stored(), 6u);

  EventRing reader(later + "/SaveProtQue.dat");
  reader.Read();
  ASSERT_EQ(reader.Records().size(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reader.Records()[i]->eventId, static_cast<uint32_t>(i + 1));
}
