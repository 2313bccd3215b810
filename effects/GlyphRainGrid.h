#pragma once
// The glyph-rain grid: cells of glyphs that falling streams write and erase, scanned cell by
// cell into one quad each, and the colour each quad is drawn in. No device: the grid size and
// the cells' place on the screen are passed in, and every random draw goes through
// lv::SceneRand in a fixed order.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/ColorRef.h"

struct MatrixRainSettings {
  uint32_t cellSize = 16;     // side of a cell in picture pixels, at least 1
  int32_t density = 20;       // 1 to 100; selects the spawn divisor
  int32_t flickerCount = 10;  // one more than the number of flickering cells
  int32_t startMode = 0;      // 0 column mode; 1 a random row of the upper half; else either
  uint32_t glyphCount = 1;    // n, the slots of the glyph strip
};

enum class GlyphState { Head, Steady, Fading };

// Where cell (0, 0) lies on the screen: the picture's left and top edges, half a cell's size.
struct MatrixRainLayout {
  float left = 0, top = 0;
  float halfWidth = 0, halfHeight = 0;
};

// What a scan step found: the cell's quad and how it is drawn.
struct MatrixRainCellInfo {
  float x = 0, y = 0, z = 0;  // centre on the screen
  float u0 = 0, u1 = 1;
  float v0 = 0, v1 = 1;  // the glyph's slot of the strip
  GlyphState state = GlyphState::Steady;
  int32_t column = 0, row = 0;
  uint32_t mask = 0xffffffff;  // alpha cleared once the scan has passed the last cell
};

struct MatrixRainStream {
  int32_t remaining = 0;  // glyphs still to write; 0 or below: the stream erases
  int32_t delay = 0;      // steps to wait
  int32_t headRow = 0;    // -1: column mode (the column scrolls)
};

class MatrixRainGrid;

// The grid and the state of one scan over it.
struct MatrixRainCursor {
  std::unique_ptr<MatrixRainGrid> grid;
  int32_t column = 0, row = 0;
  int32_t previousVisible = 0, visible = 0;
};

class MatrixRainGrid {
 public:
  // Cell bits: the glyph (0 empty, 1 to n), a signed countdown, changed, flicker.
  static constexpr uint32_t kGlyphBits = 0xff;
  static constexpr uint32_t kCountdownBits = 0xff00;
  static constexpr uint32_t kChangedBit = 1u << 16;
  static constexpr uint32_t kFlickerBit = 1u << 17;

  // An empty grid (at least one column and row) with the settings copied, flickers set.
  static std::unique_ptr<MatrixRainGrid> Create(const MatrixRainSettings& settings, int32_t columns, int32_t rows);

  // Clears every flicker bit, then sets it on random cells.
  void ResetFlickers();
  // A stream starts in an idle column when a draw % this divisor is 0.
  static int32_t SpawnDivisor(int32_t density);
  void SpawnStreams();
  // One step of every stream; when full, streams write empty cells.
  void StepStreams(bool full);
  void PutGlyph(int32_t row, uint32_t glyph, int32_t column);
  // Continues the row-major scan at the cursor up to the next cell that holds a glyph, and
  // ages every cell it passes. False once the scan is past the last cell.
  bool NextVisibleCell(MatrixRainCellInfo& info, MatrixRainCursor& cursor, const MatrixRainLayout& layout);

  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  uint32_t& Cell(int32_t column, int32_t row) { return cells_[static_cast<size_t>(row) * columns_ + column]; }
  MatrixRainStream& Stream(int32_t column) { return streams_[static_cast<size_t>(column)]; }
  const MatrixRainSettings& Settings() const { return settings_; }

  static uint32_t GlyphOf(uint32_t cell) { return cell & kGlyphBits; }
  static int32_t CountdownOf(uint32_t cell) { return static_cast<int8_t>((cell & kCountdownBits) >> 8); }
  static uint32_t WithCountdown(uint32_t cell, int32_t k) {
    return (cell & ~kCountdownBits) | (static_cast<uint32_t>(static_cast<uint8_t>(k)) << 8);
  }
  static GlyphState StateOf(uint32_t cell);

 private:
  MatrixRainGrid(const MatrixRainSettings& settings, int32_t columns, int32_t rows);
  int32_t StartRow();
  uint32_t RandomGlyph();

  int32_t columns_, rows_;
  std::vector<uint32_t> cells_;
  std::vector<MatrixRainStream> streams_;
  MatrixRainSettings settings_;
  bool randomStart_, eitherStart_;
};

namespace lv {

// The grid for a picture of width x height: the stored cell size (0 read as 1) raised until
// the cells fit one quad chunk, and the columns and rows it gives.
struct GlyphGridSize {
  uint32_t cellSize = 1;
  int32_t columns = 1, rows = 1;
  int32_t Cells() const { return columns * rows; }
};
GlyphGridSize EffectiveGlyphGrid(uint32_t storedCellSize, int32_t width, int32_t height);

// The glyph values a strip of n slots gives: 1 to min(n, 255), as a cell holds 8 bits.
uint32_t GlyphValueCount(uint32_t n);

// Glyph count of a strip picture: height / width + 2; 1 for a picture without size.
uint32_t GlyphCountOfPicture(uint32_t width, uint32_t height);

// (100 - p) / 100, with p above 100 (as unsigned) counted as 100.
float GlyphBrightness(int32_t p);

// What a quad's colour is made of.
struct GlyphColours {
  float brightness = 0;
  uint32_t glyph = 0, head = 0;  // COLORREF
  int32_t backgroundMode = 0;
  const float* luminanceMap = nullptr;  // 256 x 256, row-major; null: every cell reads 1
};
uint32_t GlyphQuadColor(const GlyphColours& colours, const MatrixRainCellInfo& info, int32_t rows, int32_t columns);

// 256 x 256 luminances of a picture (0xAARRGGBB, pitch in pixels): each entry averages the
// texels its cell covers, or takes the texel nearest its centre along an axis under 256.
std::vector<float> LuminanceMap256(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t pitch);

}  // namespace lv
