// A valid document with slides of every kind, object lists, embedded pictures, sound tracks
// and a texture table, damaged in every prefix and by thousands of seeded mutations: each
// load succeeds or ends with the media error, and nothing stays allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "document/DocResManager.h"
#include "document/SceneDocument.h"
#include "tests/document/DocumentTestSupport.h"

using lvdoc::Bytes;

namespace {

constexpr long kMedia = static_cast<long>(0x8200000bUL);

enum class Outcome { Loaded, MediaError, Other };

Outcome Load(const Bytes& bytes, SceneDocument& doc) {
  try {
    LoadSceneDocumentFrom(bytes.data(), bytes.size(), doc);
    return Outcome::Loaded;
  } catch (const lv::MediaError& e) {
    return e.hr == kMedia ? Outcome::MediaError : Outcome::Other;
  } catch (...) {
    return Outcome::Other;
  }
}

class DamagedDocument : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lvdoc::ByteWriter w;
    lvdoc::WriteDocument(w, doctest::RichDocument());
    valid_ = new Bytes(w.Data());
    marks_ = new std::vector<lvdoc::FieldMark>(w.Marks());
  }
  static void TearDownTestSuite() {
    delete valid_;
    delete marks_;
  }

  void SetUp() override {
    // One full load first, so lazily made process-wide state is not counted below.
    SceneDocument doc;
    int64_t empty = doctest::LiveAllocations();
    ASSERT_EQ(Load(*valid_, doc), Outcome::Loaded);
    ASSERT_EQ(doc.slideCount, 6u);
    ASSERT_GT(doctest::LiveAllocations(), empty + 50) << "the allocation counter does not see the document";
    doc.Release();
    allocationsBefore_ = doctest::LiveAllocations();
  }

  // Loads one damaged copy; the document must be empty after a failure.
  void Check(const Bytes& bytes, const char* what, size_t index) {
    SceneDocument doc;
    Outcome outcome = Load(bytes, doc);
    if (outcome == Outcome::Loaded) {
      ++loaded_;
    } else {
      ++failed_;
      ASSERT_EQ(outcome, Outcome::MediaError) << what << " " << index;
      ASSERT_TRUE(doc.slides.empty() && doc.audioFiles.empty() && !doc.textureTable && doc.slideCount == 0)
          << what << " " << index;
    }
  }

  void TearDown() override {
    EXPECT_EQ(doctest::TestThing::live, 0);
    EXPECT_EQ(CurrentDocResManager, nullptr);
    EXPECT_EQ(doctest::LiveAllocations(), allocationsBefore_) << "blocks left after the damaged loads";
  }

  static Bytes* valid_;
  static std::vector<lvdoc::FieldMark>* marks_;
  int64_t allocationsBefore_ = 0;
  int loaded_ = 0;
  int failed_ = 0;
};

Bytes* DamagedDocument::valid_ = nullptr;
std::vector<lvdoc::FieldMark>* DamagedDocument::marks_ = nullptr;

TEST_F(DamagedDocument, EveryTruncationFails) {
  ASSERT_GT(valid_->size(), 1000u);
  for (size_t length = 0; length < valid_->size(); ++length) {
    Bytes cut(valid_->begin(), valid_->begin() + length);
    Check(cut, "prefix", length);
    if (HasFatalFailure()) return;
  }
  // The document ends with its last frame-time list: no shorter prefix is complete.
  EXPECT_EQ(loaded_, 0);
}

TEST_F(DamagedDocument, BitFlips) {
  std::mt19937 rng(20261219);
  for (int i = 0; i < 2500; ++i) {
    Bytes bytes = *valid_;
    int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    Check(bytes, "flip", i);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(loaded_, 0);  // most flips land in picture bytes
  EXPECT_GT(failed_, 0);
}

TEST_F(DamagedDocument, OverwrittenLengthsAndCounts) {
  std::mt19937 rng(77);
  const uint32_t values[] = {0, 1, 2, 0x7F, 0xFE, 0xFF, 0xFFFE, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u,
                             0xFFFFFFFEu, 0xFFFFFFFFu};
  ASSERT_GT(marks_->size(), 100u);
  for (int i = 0; i < 2500; ++i) {
    Bytes bytes = *valid_;
    const lvdoc::FieldMark& mark = (*marks_)[rng() % marks_->size()];
    uint32_t value;
    switch (rng() % 3) {
      case 0: value = values[rng() % (sizeof values / sizeof values[0])]; break;
      case 1: value = static_cast<uint32_t>(rng()); break;
      default: {  // one more or one less than stored
        uint32_t stored = 0;
        std::memcpy(&stored, &bytes[mark.offset], mark.size);
        value = stored + ((rng() & 1) ? 1u : 0xFFFFFFFFu);
      }
    }
    std::memcpy(&bytes[mark.offset], &value, mark.size);  // little-endian low bytes
    Check(bytes, "field", i);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(failed_, 0);
}

TEST_F(DamagedDocument, EveryAllocationFailureEndsWithTheMediaError) {
  for (int64_t n = 1;; ++n) {
    SceneDocument doc;
    doctest::FailAllocation(n);
    Outcome outcome = Load(*valid_, doc);
    const bool failedOne = !doctest::AllocationFailurePending();
    doctest::FailAllocation(0);
    if (!failedOne) {  // the load needs fewer than n blocks
      EXPECT_EQ(outcome, Outcome::Loaded);
      EXPECT_GT(n, 100);
      break;
    }
    ASSERT_EQ(outcome, Outcome::MediaError) << "allocation " << n;
    ASSERT_TRUE(doc.slides.empty() && doc.audioFiles.empty() && !doc.textureTable) << n;
  }
}

}  // namespace
