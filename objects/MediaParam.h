#pragma once
// Observable description parameters: a value with an ordered list of observers. Setting
// a different value notifies every observer except the one that caused the change.
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "render/Truncation.h"

class MediaControl;

// The parameter base: observers in order of attachment (not owned).
class MediaParam {
 public:
  using ObserverList = std::vector<MediaControl*>;

  MediaParam() = default;
  // Observer lists are never copied: a copy starts with no observers.
  MediaParam(const MediaParam&) {}
  MediaParam& operator=(const MediaParam&) = delete;
  // Detaches every observer still attached (each forgets its target).
  virtual ~MediaParam();
  virtual void ReservedHook(int, int) {}

  void AttachObserver(MediaControl* observer) { observers.push_back(observer); }
  void RemoveObserver(MediaControl* observer);
  void NotifyObservers(MediaControl* sender);

  ObserverList observers;
};

// The observer base.
class MediaControl {
 public:
  MediaControl() = default;
  MediaControl(const MediaControl&) = delete;
  MediaControl& operator=(const MediaControl&) = delete;
  virtual ~MediaControl() {}
  virtual void Detach() {}
  virtual bool QueryState() { return false; }
  virtual void OnParamChanged(MediaControl* sender) = 0;

  void NotifyUnlessSender(MediaControl* sender) {
    if (sender != this) OnParamChanged(sender);
  }
};

inline MediaParam::~MediaParam() {
  for (MediaControl* o : observers) o->Detach();
  observers.clear();
}

inline void MediaParam::RemoveObserver(MediaControl* observer) {
  for (auto it = observers.begin(); it != observers.end(); ++it) {
    if (*it == observer) {
      observers.erase(it);
      return;
    }
  }
}

inline void MediaParam::NotifyObservers(MediaControl* sender) {
  // Index loop: an observer may legally not change the list, but a stale iterator must
  // never be dereferenced if one does.
  for (size_t i = 0; i < observers.size(); ++i) observers[i]->NotifyUnlessSender(sender);
}

// A value without undo history.
template <class T>
class MediaParamTB : public MediaParam {
 public:
  MediaParamTB() : value() {}
  explicit MediaParamTB(T v) : value(v) {}
  MediaParamTB(const MediaParamTB& o) : MediaParam(), value(o.value) {}

  void SetValue(T v, MediaControl* sender) {
    if (v == value) return;
    value = v;
    NotifyObservers(sender);
  }

  T value;
};

// Observer of one typed parameter; unregisters itself when destroyed.
template <class P>
class MediaControlT : public MediaControl {
 public:
  explicit MediaControlT(P* t = nullptr) : target(t) {}
  ~MediaControlT() override {
    if (target) target->RemoveObserver(this);
  }
  void Detach() override { target = nullptr; }

  P* target;
};

template <class T>
class MediaParamT;

class UndoCtrl : public MediaControl {};

// Undo history of one parameter: saved values, newest at the front. Entries before the
// cursor can be redone; the entry at the cursor and those after it can be undone.
template <class T>
class UndoCtrlT : public UndoCtrl {
 public:
  explicit UndoCtrlT(MediaParamT<T>* t) : lastValue(), target(t), cursor(history.end()) {}
  // Dies with its parameter, which has already taken it off its list.
  ~UndoCtrlT() override {}
  void Detach() override { target = nullptr; }
  bool QueryState() override { return false; }
  void OnParamChanged(MediaControl*) override {
    if (target) lastValue = target->value;
  }

  void Undo() {
    if (history.empty() || cursor == history.end()) return;
    auto entry = cursor++;
    std::swap(lastValue, *entry);
    Apply();
  }

  void Redo() {
    if (history.empty() || cursor == history.begin()) return;
    --cursor;
    std::swap(lastValue, *cursor);
    Apply();
  }

  void SaveState() {
    if (!history.empty()) history.erase(history.begin(), cursor);
    history.push_front(lastValue);
    cursor = history.begin();
  }

  T lastValue;
  MediaParamT<T>* target;
  std::list<T> history;
  typename std::list<T>::iterator cursor;

 private:
  void Apply() {
    if (!target || lastValue == target->value) return;
    target->value = lastValue;
    target->NotifyObservers(this);
  }
};

// A full parameter: its undo history is its first observer for its whole life.
template <class T>
class MediaParamT : public MediaParamTB<T> {
 public:
  MediaParamT() : MediaParamT(T()) {}
  explicit MediaParamT(T v) : MediaParamTB<T>(v), undo(this) { AttachUndo(); }
  // The value is copied; the copy starts a fresh, empty history.
  MediaParamT(const MediaParamT& o) : MediaParamTB<T>(o.value), undo(this) { AttachUndo(); }
  ~MediaParamT() override {
    // The history member dies before the base would detach it: take it off first.
    this->RemoveObserver(&undo);
  }

  UndoCtrlT<T> undo;

 private:
  void AttachUndo() {
    this->AttachObserver(&undo);
    undo.OnParamChanged(nullptr);
  }
};

// A colour in 0x00BBGGRR order.
class MediaColor : public MediaParamT<unsigned long> {
 public:
  MediaColor() = default;
  explicit MediaColor(unsigned long v) : MediaParamT<unsigned long>(v) {}
  MediaColor(const MediaColor&) = default;
};

namespace lv {
template <class R>
inline R ScaleResult(unsigned v, float scale, float offset);
template <>
inline unsigned char ScaleResult<unsigned char>(unsigned v, float scale, float offset) {
  return lv::TruncLow8(static_cast<double>(v) * static_cast<double>(scale) + static_cast<double>(offset));
}
template <>
inline float ScaleResult<float>(unsigned v, float scale, float offset) {
  return static_cast<float>(v) * scale + offset;
}
}  // namespace lv

// An unsigned parameter that also observes itself and keeps a scaled copy of its value
// (value x scale + offset) as R: the low byte of the truncated result for bytes, the
// float itself for floats.
template <class R>
class ScaledParamView : public MediaParamT<unsigned>, public MediaControlT<MediaParamT<unsigned>> {
 public:
  ScaledParamView() : MediaParamT<unsigned>(0u), MediaControlT<MediaParamT<unsigned>>(this) { AttachSelf(); }
  ScaledParamView(const ScaledParamView& o)
      : MediaParamT<unsigned>(0u), MediaControlT<MediaParamT<unsigned>>(this) {
    scale = o.scale;
    offset = o.offset;
    AttachSelf();
    SetValue(o.value, nullptr);
  }
  ~ScaledParamView() override {}

  void OnParamChanged(MediaControl*) override { result = lv::ScaleResult<R>(value, scale, offset); }

  // value = trunc((x - offset) / scale), the low 32 bits of the 64-bit truncation. A scale
  // of 0 has no inverse: the value is left as it is.
  void SetScaledValue(float x) {
    if (scale == 0.0f) return;
    const float q = (x - offset) / scale;
    SetValue(lv::TruncToUInt32(q), nullptr);
  }

  R result = R();
  float scale = 1.0f;
  float offset = 0.0f;

 private:
  void AttachSelf() {
    AttachObserver(static_cast<MediaControl*>(this));
    OnParamChanged(nullptr);
  }
};

template <class R>
class UINTSclaleTo : public ScaledParamView<R> {
 public:
  UINTSclaleTo() = default;
  UINTSclaleTo(const UINTSclaleTo&) = default;
};

template <class T = unsigned>
class MediaFloat : public ScaledParamView<float> {
 public:
  MediaFloat() = default;
  MediaFloat(const MediaFloat&) = default;
};

// The bindings one object owns. Destroying the list destroys every link (each leaves its
// parameter), then the owner when deleteOwner is set.
class ParamLinkList {
 public:
  ParamLinkList() = default;
  ParamLinkList(const ParamLinkList&) = delete;
  ParamLinkList& operator=(const ParamLinkList&) = delete;
  ~ParamLinkList() {
    for (MediaControl* link : links) delete link;
    links.clear();
    if (deleteOwner && owner && destroyOwner) destroyOwner(owner);
    owner = nullptr;
  }

  // Owner must have a virtual destructor when deleteOwner is set.
  template <class Owner>
  void SetOwner(Owner* o, bool deleteIt) {
    owner = o;
    deleteOwner = deleteIt;
    destroyOwner = [](void* p) { delete static_cast<Owner*>(p); };
  }

  void* owner = nullptr;
  bool deleteOwner = true;
  void (*destroyOwner)(void*) = nullptr;
  std::vector<MediaControl*> links;
};

// Forwards every change of a parameter to a member function of an owner.
template <class T, class Owner>
class ZQ_FunLightCtrl : public MediaControlT<MediaParamTB<T>> {
 public:
  using Setter = void (Owner::*)(T);

  ZQ_FunLightCtrl(MediaParamTB<T>* param, Setter s, Owner* o)
      : MediaControlT<MediaParamTB<T>>(param), setter(s), owner(o) {}

  void OnParamChanged(MediaControl*) override {
    if (this->target && owner && setter) (owner->*setter)(this->target->value);
  }

  // The setter receives the current value at once, before the link joins the list.
  static ZQ_FunLightCtrl* Bind(ParamLinkList& list, Setter setter, MediaParamTB<T>& param) {
    auto* link = new ZQ_FunLightCtrl(&param, setter, static_cast<Owner*>(list.owner));
    param.AttachObserver(link);
    link->OnParamChanged(nullptr);
    list.links.push_back(link);
    return link;
  }

  Setter setter;
  Owner* owner;
};
