// One raw job per call into a real private cupsd whose queue writes what it receives to a file.
#include <gtest/gtest.h>

#include <numeric>

#include "printing/printers.hh"
#include "private_cups.hh"

namespace zelvora::printing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every byte value, then enough more to cross the spooler's write chunks.
Bytes sample_job() {
  Bytes data(256);
  // Fills the 256 slots with 0 to 255 in order; the loop below brings the total to 200256 bytes.
  std::iota(data.begin(), data.end(), 0);
  // A fixed seed gives the same bytes on every run. It must not be zero, since shifts and XORs
  // would then yield zero forever.
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 200000; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    data.push_back(static_cast<std::uint8_t>(x));
  }
  return data;
}

TEST(RawJob, BytesArriveUnchanged) {
  testing::PrivateCups cups({"receipt"});
  const Bytes data = sample_job();
  const auto sent = print_raw("receipt", data);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(cups.delivered("receipt"), data);
  // Asks for finished jobs too, as the job has already left the active list. One entry shows that
  // the large buffer wasn't split into several jobs.
  EXPECT_EQ(cups.jobs("receipt", false).size(), 1u);
}

TEST(RawJob, EveryCallIsItsOwnJobTitledForTheProgram) {
  testing::PrivateCups cups({"receipt"});
  // A disabled queue still accepts jobs but doesn't print them, so both can be counted before
  // either finishes.
  cups.admin({"cupsdisable", "receipt"});  // keeps the jobs (and their titles) in the queue
  ASSERT_TRUE(print_raw("receipt", {0x1B, 0x40}));
  ASSERT_TRUE(print_raw("receipt", {0x1B, 0x70, 0x00, 0x19, 0xFA}));
  const auto jobs = cups.jobs("receipt", true);
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& job : jobs) EXPECT_EQ(job.title, "ZELVORA POS Receipt");
  cups.admin({"cupsenable", "receipt"});
  // Only the second job's bytes are expected: the output file holds the last job, not both joined
  // together.
  EXPECT_EQ(cups.delivered("receipt"), (Bytes{0x1B, 0x70, 0x00, 0x19, 0xFA}));
}

TEST(RawJob, UnknownPrinterIsNamedInTheError) {
  testing::PrivateCups cups({"receipt"});
  const auto sent = print_raw("POS-80 الكاشير", {0x0A});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "تعذر فتح الطابعة: POS-80 الكاشير");
  // The job must not end up in the one queue that does exist.
  EXPECT_TRUE(cups.jobs("receipt", false).empty());
}

// Empty data is a success, not an error, and the full job list shows that no empty job was
// created.
TEST(RawJob, EmptyDataSucceedsWithoutAJob) {
  testing::PrivateCups cups({"receipt"});
  const auto sent = print_raw("receipt", {});
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_TRUE(cups.jobs("receipt", false).empty());
}

TEST(RawJob, QueueThatRefusesJobsLeavesNothingBehind) {
  testing::PrivateCups cups({"receipt"});
  // The queue still exists but takes no jobs, so the expected error is about starting the job,
  // unlike the one for an unknown printer.
  cups.admin({"cupsreject", "receipt"});
  const auto sent = print_raw("receipt", {0x0A});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "تعذر بدء مهمة الطباعة");
  EXPECT_TRUE(cups.jobs("receipt", false).empty());
}

TEST(RawJob, StoppedServerCannotOpenThePrinter) {
  testing::PrivateCups cups({"receipt"});
  cups.stop();
  const auto sent = print_raw("receipt", {0x0A});
  ASSERT_FALSE(sent);
  // A dead server gives the same message as an unknown printer, with the queue's name at the end.
  EXPECT_EQ(sent.error(), "تعذر فتح الطابعة: receipt");
}

}  // namespace
}  // namespace zelvora::printing
