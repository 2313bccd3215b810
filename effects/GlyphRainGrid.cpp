/*
 * Lets glyphs fall through a grid of packed 32-bit cells and turns the filled ones into quad data.
 * SpawnStreams restarts idle columns, StepStreams moves the streams one step and writes through
 * PutGlyph, and a scan by NextVisibleCell reports the filled cells and ages them on the way.
 * Countdowns and flickers therefore move on per scan, not per step. GlyphQuadColor turns a scan
 * result into a colour, in background mode 1 dimmed by a map such as LuminanceMap256 makes.
 */
#include "effects/GlyphRainGrid.h"

#include <algorithm>

#include "objects/SceneRandom.h"
#include "render/QuadLimits.h"
#include "render/Truncation.h"

// cells_ and streams_ are sized from columns_ and rows_, so those two must stay declared first.
// Sizes below 1 become 1, which also keeps the later % columns_ and % rows_ defined.
MatrixRainGrid::MatrixRainGrid(const MatrixRainSettings& settings, int32_t columns, int32_t rows)
    : columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), 0),
      streams_(static_cast<size_t>(columns_)),
      settings_(settings),
      randomStart_(settings.startMode != 0),
      eitherStart_(settings.startMode != 0 && settings.startMode != 1) {}

std::unique_ptr<MatrixRainGrid> MatrixRainGrid::Create(const MatrixRainSettings& settings, int32_t columns,
                                                       int32_t rows) {
  // Setting the flickers takes two SceneRand draws each, so creating a grid also moves the random
  // sequence on.
  std::unique_ptr<MatrixRainGrid> grid(new MatrixRainGrid(settings, columns, rows));
  grid->ResetFlickers();
  return grid;
}

void MatrixRainGrid::ResetFlickers() {
  for (uint32_t& cell : cells_) cell &= ~kFlickerBit;
  // More draws than cells would set nothing new, and a huge stored count would loop for minutes.
  const int64_t draws = std::min<int64_t>(std::max<int64_t>(int64_t(settings_.flickerCount) - 1, 0),
                                          static_cast<int64_t>(cells_.size()));
  // The same cell may be picked twice: a flickerCount of 10 makes 9 draws and sets at most 9 bits.
  for (int64_t i = 0; i < draws; ++i) {
    const int32_t c = lv::SceneRand() % columns_;
    const int32_t r = lv::SceneRand() % rows_;
    Cell(c, r) |= kFlickerBit;
  }
}

// A higher density gives a smaller divisor and so more streams: 20 gives 25, a 1 in 25 chance per
// idle column and call, and from 90 up each idle column starts. The result is never 0, so it can
// stand after %.
int32_t MatrixRainGrid::SpawnDivisor(int32_t d) {
  if (d < 10) return 85;
  if (d < 15) return 60;
  if (d < 20) return 45;
  if (d < 25) return 25;
  if (d < 30) return 20;
  if (d < 35) return 15;
  if (d < 45) return 10;
  if (d < 50) return 8;
  if (d < 55) return 7;
  if (d < 65) return 5;
  if (d < 80) return 3;
  if (d < 90) return 2;
  return 1;
}

// Gives -1 for column mode, else a row of the upper half: with 9 rows, half is 4 and the head
// starts in rows 0 to 3.
int32_t MatrixRainGrid::StartRow() {
  if (!randomStart_) return -1;
  if (eitherStart_ && !lv::RandomYesNo()) return -1;
  // With a single row the upper half is empty: the draw is made all the same, the head is row 0.
  const int32_t draw = lv::SceneRand();
  const int32_t half = rows_ / 2;
  return half > 0 ? draw % half : 0;
}

// The + 1 keeps 0 free for empty cells; the largest value is 255, which still fits kGlyphBits.
uint32_t MatrixRainGrid::RandomGlyph() {
  return static_cast<uint32_t>(lv::SceneRand()) % lv::GlyphValueCount(settings_.glyphCount) + 1;
}

void MatrixRainGrid::SpawnStreams() {
  const int32_t divisor = SpawnDivisor(settings_.density);
  for (MatrixRainStream& s : streams_) {
    // Only a writing stream is protected. An erasing one has remaining 0, so a later call may
    // replace it before its head reaches the last row.
    if (s.remaining > 0) continue;
    if (lv::SceneRand() % divisor != 0) continue;
    // The length is 3 to rows_ + 2 glyphs. The delay adds two draws, which gives 0 to 8 steps with
    // 4 the most likely.
    s.remaining = lv::SceneRand() % rows_ + 3;
    s.delay = lv::SceneRand() % 5;
    s.delay += lv::SceneRand() % 5;
    // Three streams in four erase instead of writing.
    if (lv::SceneRand() % 4 != 0) s.remaining = 0;
    s.headRow = StartRow();
  }
  if (lv::SceneRand() % 500 == 0) ResetFlickers();
}

void MatrixRainGrid::StepStreams(bool full) {
  for (int32_t c = 0; c < columns_; ++c) {
    MatrixRainStream& s = streams_[static_cast<size_t>(c)];
    // The step that brings the delay to 0 writes nothing yet; the head acts on the next one.
    if (s.delay != 0) {
      --s.delay;
    } else {
      if (s.remaining > 0) {
        // A head at -1 stays there, so in column mode the column scrolls on each active step. With
        // full set, the stream still counts down but makes no glyph draw.
        PutGlyph(s.headRow, full ? 0 : RandomGlyph(), c);
        --s.remaining;
      } else {
        PutGlyph(s.headRow, 0, c);
      }
      // Past the last row a head writes nothing more; it stops there instead of counting on.
      if (s.headRow >= 0 && s.headRow < rows_) ++s.headRow;
    }
    // One time in ten a new delay of 0 to 8 replaces the old one, even while that is still
    // running.
    if (lv::SceneRand() % 10 == 0) {
      s.delay = lv::SceneRand() % 5;
      s.delay += lv::SceneRand() % 5;
    }
  }
}

void MatrixRainGrid::PutGlyph(int32_t row, uint32_t glyph, int32_t column) {
  if (row >= rows_ || column < 0 || column >= columns_) return;
  int32_t target = row;
  if (row < 0) {
    constexpr uint32_t kGlyphAndCountdown = kGlyphBits | kCountdownBits;
    // Scrolls the column down from the bottom up, so that each cell reads its upper neighbour
    // before that one is overwritten. From the top, A B 0 0 with C put in becomes C A B 0. With 0
    // put into 0 A B 0 it becomes 0 A A B; the upper A counts down from -1, shows as fading once
    // and is then emptied by the scan.
    for (int32_t r = rows_ - 1; r >= 1; --r) {
      uint32_t& cell = Cell(column, r);
      const uint32_t above = Cell(column, r - 1);
      if (GlyphOf(cell) != 0 && GlyphOf(above) == 0)
        cell = WithCountdown(cell, -1);  // the column's lower end: it empties at its next visit
      else
        cell = (cell & ~kGlyphAndCountdown) | (above & kGlyphAndCountdown);
      // The flicker bit is not moved, so flickering belongs to the place and not to the glyph.
      // Without the changed bit the scan would not age the cell.
      cell |= kChangedBit;
    }
    target = 0;
  }
  uint32_t& cell = Cell(column, target);
  cell = (cell & ~kGlyphBits) | (glyph & kGlyphBits) | kChangedBit;
  // A glyph written at a row is a head for one or two scans; one scrolled in has countdown 0 and
  // is steady at once. Writing 0 leaves the old countdown in place.
  if (glyph != 0) cell = WithCountdown(cell, row >= 0 ? lv::SceneRand() % 2 + 1 : 0);
}

// Flicker outranks the countdown: a fading cell with the flicker bit still counts as a head.
GlyphState MatrixRainGrid::StateOf(uint32_t cell) {
  const int32_t k = CountdownOf(cell);
  if (k > 0 || (cell & kFlickerBit)) return GlyphState::Head;
  return k == 0 ? GlyphState::Steady : GlyphState::Fading;
}

bool MatrixRainGrid::NextVisibleCell(MatrixRainCellInfo& info, MatrixRainCursor& cursor,
                                     const MatrixRainLayout& layout) {
  // Each glyph takes an equal part of the strip's height: with 4 slots, glyph 3 covers v from 0.5
  // to 0.75.
  const float slot = 1.0f / static_cast<float>(std::max<uint32_t>(settings_.glyphCount, 1));
  while (cursor.row >= 0 && cursor.row < rows_ && cursor.column >= 0 && cursor.column < columns_) {
    const int32_t c = cursor.column, r = cursor.row;
    uint32_t& cell = Cell(c, r);
    const uint32_t glyph = GlyphOf(cell);
    const bool found = glyph != 0;
    // The quad data is taken before the cell ages, so it shows the state the cell had on arrival.
    if (found) {
      ++cursor.visible;
      info.x = layout.left + layout.halfWidth * static_cast<float>(2 * c + 1);
      info.y = layout.top + layout.halfHeight * static_cast<float>(2 * r + 1);
      info.z = 0;
      info.u0 = 0;
      info.u1 = 1;
      info.v0 = static_cast<float>(glyph - 1) * slot;
      info.v1 = static_cast<float>(glyph) * slot;
      info.state = StateOf(cell);
      info.column = c;
      info.row = r;
      info.mask = 0xffffffff;
    }
    // Moves the countdown one towards 0. From 2, two scans show a head, the third shows a steady
    // glyph and clears the changed bit for good, until the cell is written again.
    if (cell & kChangedBit) {
      cell &= ~kChangedBit;
      const int32_t k = CountdownOf(cell);
      if (k > 0) {
        cell = WithCountdown(cell, k - 1) | kChangedBit;
      } else if (k < 0) {
        cell = WithCountdown(cell, k + 1) | kChangedBit;
        if (k + 1 == 0) cell &= ~kGlyphBits;
      }
      if ((cell & kFlickerBit) && GlyphOf(cell) != 0) {
        // The draw has no + 1 here, so it can give 0. Until it does, the changed bit stays set and
        // the glyph changes again on each scan.
        const uint32_t next = static_cast<uint32_t>(lv::SceneRand()) % lv::GlyphValueCount(settings_.glyphCount);
        cell = (cell & ~kGlyphBits) | next | kChangedBit;  // 0 empties the cell
      }
    }
    // The cursor moves on before returning; otherwise the next call would find and age the same
    // cell again.
    if (++cursor.column >= columns_) {
      cursor.column = 0;
      ++cursor.row;
    }
    if (found) return true;
  }
  // GlyphQuadColor applies this mask, so a quad coloured from info after the end has alpha 0 and
  // keeps its last place.
  info.mask &= 0x00ffffff;
  return false;
}

namespace lv {

namespace {

// The + 1 covers the remainder and is added even when there is none: widths 96 and 100 both give 7
// columns at cell size 16. The product is taken in 64 bits because small cells on a large picture
// could overflow 32.
uint64_t GlyphCells(uint32_t cellSize, uint32_t width, uint32_t height) {
  return (uint64_t(width / cellSize) + 1) * (uint64_t(height / cellSize) + 1);
}

}  // namespace

GlyphGridSize EffectiveGlyphGrid(uint32_t storedCellSize, int32_t width, int32_t height) {
  const uint32_t w = width > 0 ? static_cast<uint32_t>(width) : 0;
  const uint32_t h = height > 0 ? static_cast<uint32_t>(height) : 0;
  uint32_t low = std::max<uint32_t>(storedCellSize, 1);
  // A cell larger than the picture gives one cell, which always fits.
  uint32_t high = std::max(low, std::max(w, h) + 1);
  // The cell count only falls as the cell grows: the smallest size that fits, by bisection.
  while (low < high) {
    // A size that fits stays in the range as high, one that does not is passed over by mid + 1. If
    // the stored size already fits, the search ends on it unchanged.
    const uint32_t mid = low + (high - low) / 2;
    if (GlyphCells(mid, w, h) <= kMaxQuadsPerChunk)
      high = mid;
    else
      low = mid + 1;
  }
  GlyphGridSize size;
  size.cellSize = low;
  size.columns = static_cast<int32_t>(w / low + 1);
  size.rows = static_cast<int32_t>(h / low + 1);
  return size;
}

uint32_t GlyphValueCount(uint32_t n) { return std::min<uint32_t>(std::max<uint32_t>(n, 1), 255); }

uint32_t GlyphCountOfPicture(uint32_t width, uint32_t height) { return width == 0 ? 1 : height / width + 2; }

// 30 gives 0.7. A negative value turns into a huge unsigned one and gives 0.
float GlyphBrightness(int32_t p) {
  const uint32_t percent = std::min<uint32_t>(static_cast<uint32_t>(p), 100);
  return static_cast<float>(100 - percent) * 0.01f;
}

uint32_t GlyphQuadColor(const GlyphColours& colours, const MatrixRainCellInfo& info, int32_t rows, int32_t columns) {
  const bool head = info.state == GlyphState::Head;
  float a = colours.brightness;
  if (info.state == GlyphState::Fading) a *= 0.5f;
  if (colours.backgroundMode == 1 && !head) {
    float luminance = 1.0f;  // no map: as a missing picture reads white
    if (colours.luminanceMap && rows > 0 && columns > 0) {
      // Scales the row to the map's 256 entries: row 5 of 10 reads map row 128. The 64-bit product
      // cannot overflow before the clamp.
      const int64_t y = std::min<int64_t>(std::max<int64_t>(256 * int64_t(info.row) / rows, 0), 255);
      const int64_t x = std::min<int64_t>(std::max<int64_t>(256 * int64_t(info.column) / columns, 0), 255);
      luminance = colours.luminanceMap[y * 256 + x];
    }
    // Starts again from the full brightness, so in this mode the map alone dims a cell and the
    // halving for fading does not apply. Heads skip the map.
    a = colours.brightness * luminance;
  }
  const uint32_t rgb = ColorRefToRgb(head ? colours.head : colours.glyph);
  return (uint32_t(TruncLow8(a * 255.0f)) << 24 | rgb) & info.mask;
}

namespace {

float TexelLuminance(uint32_t argb) {
  const float r = static_cast<float>(argb >> 16 & 0xff), g = static_cast<float>(argb >> 8 & 0xff),
              b = static_cast<float>(argb & 0xff);
  return 0.299f * r / 255.0f + 0.587f * g / 255.0f + 0.114f * b / 255.0f;
}

// Texels [first, last) of the source axis that map cell i of 256 covers; the nearest one alone
// when the axis is shorter than 256.
void CellSpan(uint32_t i, uint32_t size, uint32_t& first, uint32_t& last) {
  // With size 100, cells 0 and 255 take texels 0 and 99. With size 1000, cell 1 covers texels 3 to
  // 6; each span ends where the next begins, so no texel is missed or counted twice.
  if (size < 256) {
    first = static_cast<uint32_t>((uint64_t(2 * i + 1) * size) / 512);
    last = first + 1;
  } else {
    first = static_cast<uint32_t>(uint64_t(i) * size / 256);
    last = static_cast<uint32_t>(uint64_t(i + 1) * size / 256);
  }
}

}  // namespace

// Missing pixels, a zero side or a pitch below the width give an empty map, so callers must check
// for that before indexing.
std::vector<float> LuminanceMap256(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t pitch) {
  std::vector<float> map;
  if (!argb || width == 0 || height == 0 || pitch < width) return map;
  map.resize(256 * 256);
  for (uint32_t cy = 0; cy < 256; ++cy) {
    uint32_t y0, y1;
    CellSpan(cy, height, y0, y1);
    for (uint32_t cx = 0; cx < 256; ++cx) {
      uint32_t x0, x1;
      CellSpan(cx, width, x0, x1);
      double sum = 0;
      for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) sum += TexelLuminance(argb[size_t(y) * pitch + x]);
      map[size_t(cy) * 256 + cx] = static_cast<float>(sum / (double(y1 - y0) * double(x1 - x0)));
    }
  }
  return map;
}

}  // namespace lv
