#pragma once
// A rectangle in reference pixels, observed through its edge parameters.
#include "document/ArchiveStream.h"
#include "objects/MediaParam.h"

class MediaRectangle : public MediaParam {
 public:
  MediaRectangle() = default;
  MediaRectangle(const MediaRectangle& o)
      : MediaParam(), left(o.left), right(o.right), top(o.top), bottom(o.bottom), centerX(o.centerX),
        centerY(o.centerY) {}
  ~MediaRectangle() override {}

  // Six 4-byte values, stored without notifying anybody.
  void Read(ZQ_IOF_Virtual& stream);
  void Write(ZQ_IOF_Virtual& stream) const;

  // (x, y) in window pixels, mapped through the reference view into reference pixels;
  // every bound inclusive. A degenerate stage contains nothing.
  bool Contains(float x, float y) const;

  MediaParamT<int> left;
  MediaParamT<int> right;
  MediaParamT<int> top;
  MediaParamT<int> bottom;
  MediaParamTB<int> centerX;
  MediaParamTB<int> centerY;
};
