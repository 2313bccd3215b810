/*
 * Tests the parameters that tell observers about a changed value, and the undo history, the scaled
 * views and the setter links built on them. A parameter holds its own history as the first
 * observer, so the history is up to date before the others hear of a change. SetValue notifies,
 * whereas a direct write to value, scale or offset does not, and several tests rely on that. Much
 * of the rest concerns lifetimes: whichever of parameter and observer dies first has to leave the
 * other without a dangling pointer.
 */
#include "objects/MediaParam.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records each notification (its name, and what the undo history had seen by then).
struct Recorder : MediaControlT<MediaParamTB<int>> {
  Recorder(std::vector<std::string>* log, const char* name, MediaParamT<int>* p)
      : MediaControlT<MediaParamTB<int>>(p), log_(log), name_(name), param_(p) {
    // The recorder has to join the list itself. The order of these calls is the order of
    // notification, which the expected logs depend on.
    p->AttachObserver(this);
  }
  void OnParamChanged(MediaControl*) override {
    log_->push_back(name_ + ":" + std::to_string(param_->undo.lastValue));
  }
  // Called by the parameter when it is destroyed. The base version does the real detaching and the
  // flag only records that the call came.
  void Detach() override {
    MediaControlT<MediaParamTB<int>>::Detach();
    detached = true;
  }
  std::vector<std::string>* log_;
  std::string name_;
  MediaParamT<int>* param_;
  bool detached = false;
};

// Three observers are expected for two recorders because the history occupies the first place.
TEST(MediaParamTest, NotifiesUndoFirstThenObserversInOrderSkippingSender) {
  std::vector<std::string> log;
  MediaParamT<int> p(1);
  Recorder a(&log, "a", &p), b(&log, "b", &p);
  ASSERT_EQ(p.observers.size(), 3u);
  EXPECT_EQ(p.observers[0], &p.undo);

  p.SetValue(2, nullptr);
  // Both observers see a history already refreshed to 2: the history ran first.
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2"}));

  log.clear();
  // Naming a as the sender leaves it out, so a control does not hear its own change. The history
  // is still told and moves on to 3.
  p.SetValue(3, &a);
  EXPECT_EQ(log, (std::vector<std::string>{"b:3"}));
  EXPECT_EQ(p.undo.lastValue, 3);
}

// Writing 99 into the history by hand makes even a notification that reaches nobody else visible.
TEST(MediaParamTest, EqualValueNotifiesNobodyNotEvenTheHistory) {
  std::vector<std::string> log;
  MediaParamT<int> p(7);
  Recorder a(&log, "a", &p);
  p.undo.lastValue = 99;  // would be overwritten by any notification
  p.SetValue(7, nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(p.undo.lastValue, 99);
}

// Undo and Redo exchange the current value with a history entry instead of removing it. With 5
// saved and 9 set, Undo makes the value 5 and leaves 9 in the list; Redo swaps them back. Each
// successful step notifies the observer once.
TEST(MediaParamTest, UndoRedoExample) {
  std::vector<std::string> log;
  MediaParamT<unsigned> p(5);
  struct Other : MediaControl {
    int calls = 0;
    void OnParamChanged(MediaControl*) override { ++calls; }
  } other;
  p.AttachObserver(&other);

  p.undo.SaveState();
  ASSERT_EQ(p.undo.history, (std::list<unsigned>{5}));
  p.SetValue(9, nullptr);
  EXPECT_EQ(p.undo.lastValue, 9u);
  EXPECT_EQ(other.calls, 1);

  p.undo.Undo();
  EXPECT_EQ(p.value, 5u);
  EXPECT_EQ(p.undo.lastValue, 5u);
  EXPECT_EQ(p.undo.history, (std::list<unsigned>{9}));
  // A cursor at the end means that no older entry is left, which is why the next Undo changes
  // nothing and notifies nobody.
  EXPECT_TRUE(p.undo.cursor == p.undo.history.end());
  EXPECT_EQ(other.calls, 2);

  p.undo.Undo();  // nothing left to undo
  EXPECT_EQ(p.value, 5u);
  EXPECT_EQ(other.calls, 2);

  p.undo.Redo();
  EXPECT_EQ(p.value, 9u);
  EXPECT_EQ(p.undo.history, (std::list<unsigned>{5}));
  EXPECT_EQ(other.calls, 3);
  // The local observer is destroyed before p, so it must leave the list first; otherwise p would
  // detach an object that no longer exists.
  p.RemoveObserver(&other);
}

// The newest entry stands at the front. Undo swaps 3 for 2 and gives {3, 1}, where 3 can only be
// redone. Saving at that point discards the 3 and puts the current value 2 in front, giving {2,
// 1}.
TEST(MediaParamTest, SaveStateDropsRedoEntries) {
  MediaParamT<int> p(1);
  p.undo.SaveState();
  p.SetValue(2, nullptr);
  p.undo.SaveState();
  p.SetValue(3, nullptr);
  EXPECT_EQ(p.undo.history, (std::list<int>{2, 1}));
  p.undo.Undo();  // 3 -> 2
  EXPECT_EQ(p.value, 2);
  EXPECT_EQ(p.undo.history, (std::list<int>{3, 1}));
  p.undo.SaveState();  // the redo entry 3 goes
  EXPECT_EQ(p.undo.history, (std::list<int>{2, 1}));
  EXPECT_TRUE(p.undo.cursor == p.undo.history.begin());
}

TEST(MediaParamTest, FreshHistoryUndoAndRedoDoNothing) {
  MediaParamT<int> p(4);
  p.undo.Undo();
  p.undo.Redo();
  EXPECT_EQ(p.value, 4);
  EXPECT_TRUE(p.undo.history.empty());
}

// Observers stay with the original: the copy lists only its own history, so setting q to 6 reaches
// neither the recorder nor the history of p.
TEST(MediaParamTest, CopyTakesValueAndStartsAFreshHistory) {
  std::vector<std::string> log;
  MediaParamT<int> p(5);
  Recorder a(&log, "a", &p);
  p.undo.SaveState();
  MediaParamT<int> q(p);
  EXPECT_EQ(q.value, 5);
  EXPECT_EQ(q.undo.lastValue, 5);
  EXPECT_TRUE(q.undo.history.empty());
  ASSERT_EQ(q.observers.size(), 1u);
  EXPECT_EQ(q.observers[0], &q.undo);
  q.SetValue(6, nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(p.undo.lastValue, 5);
}

TEST(MediaParamTest, DestroyingAParameterDetachesTheOthersOnly) {
  std::vector<std::string> log;
  auto p = std::make_unique<MediaParamT<int>>(1);
  auto a = std::make_unique<Recorder>(&log, "a", p.get());
  p.reset();
  EXPECT_TRUE(a->detached);
  EXPECT_EQ(a->target, nullptr);
  a.reset();  // nothing to unregister from
}

// The result is value * scale + offset, truncated and reduced to its low byte. For 50 that is 255
// - 127.5 = 127.5, so 127; for 101 it is -2.55, which truncates to -2 and wraps to 254.
TEST(MediaParamTest, TransparencyViewTable) {
  UINTSclaleTo<unsigned char> t;
  EXPECT_EQ(t.result, 0);  // evaluated once with scale 1, offset 0
  t.scale = -2.55f;
  t.offset = 255.0f;
  // Scale and offset are plain fields, so the view has to be evaluated by hand after they change.
  t.OnParamChanged(nullptr);
  struct Row {
    unsigned value;
    int result;
  };
  for (const Row& r : {Row{0, 255}, Row{1, 252}, Row{50, 127}, Row{99, 2}, Row{100, 0}, Row{101, 254},
                       Row{1000000, static_cast<unsigned char>(lv::TruncToInt64(255.0 - 2.55f * 1000000.0))}}) {
    t.value = r.value;
    t.OnParamChanged(nullptr);
    EXPECT_EQ(t.result, r.result) << r.value;
  }
  ASSERT_EQ(t.observers.size(), 2u);
  EXPECT_EQ(t.observers[0], &t.undo);
}

TEST(MediaParamTest, ViewCopyTakesScaleOffsetAndEvaluates) {
  UINTSclaleTo<unsigned char> stored;
  stored.scale = -2.55f;
  stored.offset = 255.0f;
  stored.value = 50;  // stale result (0) like a description straight from the document
  UINTSclaleTo<unsigned char> copy(stored);
  EXPECT_EQ(copy.value, 50u);
  EXPECT_EQ(copy.result, 127);
  EXPECT_EQ(copy.scale, -2.55f);
  EXPECT_EQ(copy.observers.size(), 2u);
}

// SetScaledValue inverts the view: (x - offset) / scale, truncated towards zero. 7.9 / 3 is stored
// as 2, and the result is computed again from the 2, giving 6 and not 7.9. A quotient of -1 wraps
// to 0xFFFFFFFF.
TEST(MediaParamTest, FloatViewAndScaledValueTable) {
  MediaFloat<unsigned> f;
  f.scale = 3.0f;
  f.offset = 0.0f;
  struct Row {
    float x;
    unsigned value;
  };
  for (const Row& r : {Row{7.9f, 2}, Row{-0.5f, 0}, Row{3.0f, 1}, Row{-3.0f, 0xFFFFFFFFu}, Row{0.0f, 0}}) {
    f.SetScaledValue(r.x);
    EXPECT_EQ(f.value, r.value) << r.x;
    EXPECT_FLOAT_EQ(f.result, static_cast<float>(r.value) * 3.0f) << r.x;
  }
  f.scale = 2.0f;
  f.offset = 1.0f;
  f.SetScaledValue(11.0f);
  EXPECT_EQ(f.value, 5u);
  EXPECT_FLOAT_EQ(f.result, 11.0f);

  // No inverse for scale 0: the value stays.
  f.scale = 0.0f;
  f.SetScaledValue(123.0f);
  EXPECT_EQ(f.value, 5u);

  // Quotients beyond 32 bits keep their low 32 bits; NaN gives 0.
  f.scale = 1.0f;
  f.offset = 0.0f;
  // Floats near 2^32 are 512 apart, so this sum is exact and the low 32 bits are exactly 8192.
  f.SetScaledValue(4294967296.0f + 8192.0f);
  EXPECT_EQ(f.value, 8192u);
  f.SetScaledValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(f.value, 0u);
}

// Records the values its setter receives and how many links the list held at each call. The
// destructor writes through deaths, so a test must set that pointer before the owner dies.
struct Owner {
  explicit Owner(ParamLinkList* l) : list(l) {}
  virtual ~Owner() { ++*deaths; }
  void Set(int v) {
    values.push_back(v);
    linksAtCall.push_back(list->links.size());
  }
  ParamLinkList* list;
  std::vector<int> values;
  std::vector<size_t> linksAtCall;
  int* deaths = nullptr;
};

// Bind passes the current value 42 to the setter at once, while the list still holds no link. A
// setter must therefore not expect to find its own link on that first call.
TEST(MediaParamTest, BindCallsTheSetterBeforeTheLinkJoinsTheList) {
  int deaths = 0;
  MediaParamT<int> p(42);
  {
    ParamLinkList list;
    Owner owner(&list);
    owner.deaths = &deaths;
    // The owner is a local object here; with true the list would delete memory that was not
    // allocated with new.
    list.SetOwner(&owner, false);
    ZQ_FunLightCtrl<int, Owner>::Bind(list, &Owner::Set, p);
    EXPECT_EQ(owner.values, (std::vector<int>{42}));
    EXPECT_EQ(owner.linksAtCall, (std::vector<size_t>{0}));
    EXPECT_EQ(list.links.size(), 1u);
    ASSERT_EQ(p.observers.size(), 2u);

    p.SetValue(43, nullptr);
    EXPECT_EQ(owner.values, (std::vector<int>{42, 43}));
    p.SetValue(43, nullptr);
    EXPECT_EQ(owner.values.size(), 2u);
  }
  // The link left the parameter; the owner was not deleted by the list.
  EXPECT_EQ(p.observers.size(), 1u);
  EXPECT_EQ(deaths, 1);
}

// The reverse order of destruction: the parameter goes first and clears the link's target, so the
// link has nothing to unregister from when the list destroys it. The list owns the owner here and
// deletes it once.
TEST(MediaParamTest, ParameterDestroyedBeforeItsLink) {
  int deaths = 0;
  auto list = std::make_unique<ParamLinkList>();
  auto* owner = new Owner(list.get());
  owner->deaths = &deaths;
  list->SetOwner(owner, true);
  auto p = std::make_unique<MediaParamT<int>>(3);
  auto* link = ZQ_FunLightCtrl<int, Owner>::Bind(*list, &Owner::Set, *p);
  p.reset();
  EXPECT_EQ(link->target, nullptr);
  list.reset();  // the link finds no target; the list then deletes its owner
  EXPECT_EQ(deaths, 1);
}

// The flag starts as true with no owner set, so destroying an unused list must cope with a null
// owner.
TEST(MediaParamTest, NewLinkListDeletesNoMissingOwner) {
  ParamLinkList list;
  EXPECT_TRUE(list.deleteOwner);
  EXPECT_EQ(list.owner, nullptr);
}

TEST(MediaParamTest, ColorCopiesItsValue) {
  MediaColor c(0xFFFFFFul);
  MediaColor d(c);
  EXPECT_EQ(d.value, 0xFFFFFFul);
  EXPECT_EQ(d.observers.size(), 1u);
}

}  // namespace
