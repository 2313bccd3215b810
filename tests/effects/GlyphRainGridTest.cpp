// The glyph grid without a device: streams, the scan and its ageing of cells, the quad colours
// and the luminance map, with the random draws scripted.
#include <gtest/gtest.h>

#include <vector>

#include "effects/GlyphRainGrid.h"
#include "objects/SceneRandom.h"
#include "render/QuadLimits.h"

namespace {

using Grid = MatrixRainGrid;

// Settings whose grid draws nothing when made (no flicker cells).
MatrixRainSettings Quiet(int32_t startMode = 0, uint32_t glyphCount = 4, int32_t density = 100) {
  MatrixRainSettings s;
  // The flicker table further down shows that a count of 1 places no flicker cell, so Create takes
  // no draw and a test's script can begin with the first draw of the call under test.
  s.flickerCount = 1;
  s.startMode = startMode;
  s.glyphCount = glyphCount;
  s.density = density;
  return s;
}

// Builds the packed value by hand so that whole cells can be compared. The countdown may be
// negative, and the flag bits are ORed in after it is packed.
uint32_t MakeCell(uint32_t glyph, int32_t countdown, bool changed, bool flicker = false) {
  uint32_t c = Grid::WithCountdown(glyph, countdown);
  if (changed) c |= Grid::kChangedBit;
  if (flicker) c |= Grid::kFlickerBit;
  return c;
}

// One whole pass of the scan: every cell found, in order.
std::vector<MatrixRainCellInfo> Pass(Grid& grid, MatrixRainCursor& cursor, const MatrixRainLayout& layout = {}) {
  // A cursor left at the end of a pass makes NextVisibleCell return false at once, so it has to be
  // rewound before the next pass.
  cursor.column = cursor.row = 0;
  // The old count must be saved before it is cleared, because the scan counts the new pass up from
  // zero in the same field.
  cursor.previousVisible = cursor.visible;
  cursor.visible = 0;
  std::vector<MatrixRainCellInfo> found;
  MatrixRainCellInfo info;
  while (grid.NextVisibleCell(info, cursor, layout)) found.push_back(info);
  return found;
}

// The table holds the lowest and the highest density of each band, so an edge moved by one fails
// on one side. A column starts a stream when its draw is a multiple of the divisor, so a larger
// divisor means fewer streams.
TEST(GlyphRainGrid, SpawnDivisorAtEachBandEdge) {
  const struct {
    int32_t density, divisor;
  } table[] = {{0, 85},  {9, 85},  {10, 60}, {14, 60}, {15, 45}, {19, 45}, {20, 25}, {24, 25}, {25, 20},
               {29, 20}, {30, 15}, {34, 15}, {35, 10}, {44, 10}, {45, 8},  {49, 8},  {50, 7},  {54, 7},
               {55, 5},  {64, 5},  {65, 3},  {79, 3},  {80, 2},  {89, 2},  {90, 1},  {100, 1}};
  for (const auto& c : table) EXPECT_EQ(Grid::SpawnDivisor(c.density), c.divisor) << "density " << c.density;
}

// Columns and rows are size / cell + 1 in whole numbers: 1280 / 16 + 1 = 81 and 800 / 16 + 1 = 51.
// When the product is over the chunk limit, the cell grows to the first size that fits. For 3840 x
// 2160, cell size 22 would give 175 x 99 = 17325 quads, while 23 gives 167 x 94 = 15698.
TEST(GlyphRainGrid, CellSizeIsRaisedUntilTheCellsFitOneChunk) {
  const struct {
    uint32_t stored;
    int32_t width, height;
    uint32_t cellSize;
    int32_t columns, rows;
  } table[] = {
      {16, 1280, 800, 16, 81, 51},   // the defaults: 4131 quads
      {1, 1280, 800, 8, 161, 101},   // 16261 quads; 7 would give 21045
      {16, 3840, 2160, 23, 167, 94},
      {0, 100, 50, 1, 101, 51},      // 0 is read as 1
      {500, 256, 256, 500, 1, 1},    // larger than the picture: one cell
      {16, 0, -5, 16, 1, 1},
      {0xffffffffu, 1920, 1080, 0xffffffffu, 1, 1},
  };
  for (const auto& c : table) {
    const lv::GlyphGridSize g = lv::EffectiveGlyphGrid(c.stored, c.width, c.height);
    EXPECT_EQ(g.cellSize, c.cellSize) << c.stored << " on " << c.width << "x" << c.height;
    EXPECT_EQ(g.columns, c.columns) << c.stored << " on " << c.width << "x" << c.height;
    EXPECT_EQ(g.rows, c.rows) << c.stored << " on " << c.width << "x" << c.height;
    // The product has to stay within one chunk whatever the stored size and picture are, including
    // the zero, negative and huge inputs above.
    EXPECT_LE(uint32_t(g.Cells()), lv::kMaxQuadsPerChunk);
  }
  EXPECT_EQ(lv::EffectiveGlyphGrid(16, 1280, 800).Cells(), 4131);
}

// At density 100 the divisor is 1, so an idle column starts on whatever it draws. The busy column
// takes no draw at all: five draws for column 0, five for column 2 and one for the flicker reset
// make 11.
TEST(GlyphRainGrid, ABusyColumnNeverStartsAnotherStream) {
  lv::ScriptedRandom script({0, 7, 3, 4, 0,  // column 0: start, length 7 % 10 + 3, delay 3 + 4, writes
                             0, 12, 1, 1, 5,  // column 2: start, erases (5 % 4 = 1)
                             1});             // no flicker reset
  auto grid = Grid::Create(Quiet(), 3, 10);
  // The values are remaining, delay and head row, in that order. A remaining count above zero is
  // what marks the column as busy.
  grid->Stream(1) = {5, 2, 4};
  grid->SpawnStreams();
  EXPECT_EQ(script.DrawCount(), 11);
  EXPECT_EQ(grid->Stream(0).remaining, 10);
  EXPECT_EQ(grid->Stream(0).delay, 7);
  EXPECT_EQ(grid->Stream(0).headRow, -1);
  EXPECT_EQ(grid->Stream(1).remaining, 5);
  EXPECT_EQ(grid->Stream(1).delay, 2);
  EXPECT_EQ(grid->Stream(1).headRow, 4);
  // The drawn length, 12 % 10 + 3 = 5, is dropped for an erasing stream. A remaining count of 0 is
  // what makes it erase, while its delay of 1 + 1 is kept.
  EXPECT_EQ(grid->Stream(2).remaining, 0);
  EXPECT_EQ(grid->Stream(2).delay, 2);
}

// Draws 0 to 7 cover two full turns of the modulo, and only 0 and 4 give a writing stream. Its
// length is 4 % 10 + 3 = 7, and the last scripted 1 is the flicker reset draw, which misses.
TEST(GlyphRainGrid, ThreeStreamsInFourErase) {
  for (int draw = 0; draw < 8; ++draw) {
    lv::ScriptedRandom script({0, 4, 0, 0, draw, 1});
    auto grid = Grid::Create(Quiet(), 1, 10);
    grid->SpawnStreams();
    EXPECT_EQ(grid->Stream(0).remaining, draw % 4 == 0 ? 7 : 0) << "draw " << draw;
  }
}

TEST(GlyphRainGrid, AnIdleColumnStartsWhenTheDrawHitsTheDivisor) {
  // Density 20: divisor 25.
  for (int draw : {25, 26, 50}) {
    lv::ScriptedRandom script({draw, 4, 0, 0, 0, 1});
    auto grid = Grid::Create(Quiet(0, 4, 20), 1, 10);
    grid->SpawnStreams();
    EXPECT_EQ(grid->Stream(0).remaining, draw % 25 == 0 ? 7 : 0) << "draw " << draw;
    // An idle column uses one draw. The script's next value, 4, then goes to the flicker reset and
    // misses, since 4 % 500 is not 0, which makes 2 draws instead of 6.
    EXPECT_EQ(script.DrawCount(), draw % 25 == 0 ? 6 : 2) << "draw " << draw;
  }
}

// Mode 0 keeps the head at -1, which is column mode, and mode 1 picks a row in the upper half. The
// other modes in the table, -1 and 77 included, act like 2: one draw decides by odd or even, and
// only an odd one is followed by a row draw.
TEST(GlyphRainGrid, StartModesChooseTheHeadRow) {
  const struct {
    int32_t startMode;
    std::vector<int> headDraws;  // after the erase draw
    int32_t headRow;
    int draws;                   // whole spawn pass
  } table[] = {
      {0, {}, -1, 6},
      {1, {13}, 3, 7},      // 13 % (10 / 2)
      {2, {7, 13}, 3, 8},   // odd: a random row
      {2, {8}, -1, 7},      // even: column mode
      {-1, {9, 4}, 4, 8},
      {77, {2}, -1, 7},
  };
  for (const auto& c : table) {
    // Start, length 4 % 10 + 3, two delay draws and the erase draw come first. The head draws must
    // follow them directly, with the flicker reset draw last, or the values reach the wrong
    // decisions.
    std::vector<int> draws = {0, 4, 0, 0, 0};
    draws.insert(draws.end(), c.headDraws.begin(), c.headDraws.end());
    draws.push_back(1);
    lv::ScriptedRandom script(draws);
    auto grid = Grid::Create(Quiet(c.startMode), 1, 10);
    grid->SpawnStreams();
    EXPECT_EQ(grid->Stream(0).headRow, c.headRow) << "start mode " << c.startMode;
    EXPECT_EQ(script.DrawCount(), c.draws) << "start mode " << c.startMode;
  }
}

// With one row, rows / 2 is 0 and cannot serve as a modulus, so the head goes to row 0. The row
// draw of 12345 is still taken, which keeps the sequence of draws the same as for taller grids.
TEST(GlyphRainGrid, OneRowStartsTheHeadAtRowZeroAfterItsDraw) {
  lv::ScriptedRandom script({0, 9, 0, 0, 0, 12345, 1});
  auto grid = Grid::Create(Quiet(1), 2, 1);
  ASSERT_EQ(grid->Rows(), 1);
  // Marks column 1 as busy so that it takes no draws and the script serves column 0 alone.
  grid->Stream(1).remaining = 1;
  grid->SpawnStreams();
  EXPECT_EQ(grid->Stream(0).headRow, 0);
  EXPECT_EQ(grid->Stream(0).remaining, 3);  // 9 % 1 + 3
  EXPECT_EQ(script.DrawCount(), 7);
}

TEST(GlyphRainGrid, ARareDrawResetsTheFlickers) {
  MatrixRainSettings s = Quiet(0, 4, 1);
  // A count of 2 is the smallest that places a flicker cell, and it costs two draws: the column,
  // then the row.
  s.flickerCount = 2;
  lv::ScriptedRandom script({1, 0,   // made: the flicker on column 1, row 0
                             1,      // column 0 stays idle (1 % 85)
                             1000,   // 1000 % 500: reset
                             0, 1}); // the flicker moves to column 0, row 1
  auto grid = Grid::Create(s, 2, 2);
  // Without this, column 1 would take the 1000 as its own start draw, and the flicker reset would
  // read the value after it.
  grid->Stream(1).remaining = 1;
  EXPECT_TRUE(grid->Cell(1, 0) & Grid::kFlickerBit);
  grid->SpawnStreams();
  EXPECT_FALSE(grid->Cell(1, 0) & Grid::kFlickerBit);
  EXPECT_TRUE(grid->Cell(0, 1) & Grid::kFlickerBit);
  // Two draws at creation, one for the idle column, one for the reset and two for the new place.
  EXPECT_EQ(script.DrawCount(), 6);
}

// Each row takes the glyph that stood above it before the call, so the column has to be moved
// without overwriting a glyph that the next row still needs. Glyphs 2, 0, 3, 0 with a new 4 on top
// become 4, 2, 3, 3, where the 3 in row 2 is only waiting to be emptied.
TEST(GlyphRainGrid, ColumnModeScrollsAndEatsAwayTheLowerEnd) {
  lv::ScriptedRandom script({});
  auto grid = Grid::Create(Quiet(), 1, 4);
  grid->Cell(0, 0) = MakeCell(2, 0, false);
  grid->Cell(0, 1) = MakeCell(0, 0, false);
  grid->Cell(0, 2) = MakeCell(3, 0, false, true);
  grid->Cell(0, 3) = MakeCell(0, 0, false);
  grid->PutGlyph(-1, 4, 0);
  EXPECT_EQ(grid->Cell(0, 0), MakeCell(4, 0, true));
  EXPECT_EQ(grid->Cell(0, 1), MakeCell(2, 0, true));
  // A glyph under an empty cell keeps its glyph and empties at its next visit; its flicker
  // bit is its own.
  EXPECT_EQ(grid->Cell(0, 2), MakeCell(3, -1, true, true));
  // Row 3 receives the glyph 3 but not the flicker bit of row 2, because flicker belongs to the
  // place and does not travel with the glyph.
  EXPECT_EQ(grid->Cell(0, 3), MakeCell(3, 0, true));
  EXPECT_EQ(script.DrawCount(), 0);  // column glyphs are steady: no countdown draw
}

// Row 3 is one past the end of a three-row grid. The call returns before the countdown draw that a
// written head would cost, so a stream running off the bottom does not shift later draws.
TEST(GlyphRainGrid, AGlyphPastTheLastRowIsNotWritten) {
  lv::ScriptedRandom script({});
  auto grid = Grid::Create(Quiet(), 1, 3);
  grid->PutGlyph(3, 2, 0);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(grid->Cell(0, r), 0u);
  EXPECT_EQ(script.DrawCount(), 0);
}

// A head's countdown is draw % 2 + 1, and a visit reports the state before it ages the cell. Draw
// 0 gives countdown 1: Head, then Steady. Draw 1 gives 2: Head, Head, then Steady. At 0 the glyph
// stays as it is.
TEST(GlyphRainGrid, HeadsLastOneOrTwoPassesColumnGlyphsAreSteady) {
  for (int draw : {0, 1}) {
    lv::ScriptedRandom script({draw});
    auto grid = Grid::Create(Quiet(), 1, 3);
    grid->PutGlyph(2, 3, 0);
    MatrixRainCursor cursor;
    std::vector<GlyphState> states;
    for (int pass = 0; pass < 4; ++pass) {
      const auto found = Pass(*grid, cursor);
      ASSERT_EQ(found.size(), 1u);
      states.push_back(found[0].state);
    }
    const int heads = draw % 2 + 1;
    for (int pass = 0; pass < 4; ++pass)
      EXPECT_EQ(states[pass], pass < heads ? GlyphState::Head : GlyphState::Steady) << "draw " << draw;
  }
  // No script is needed here, as a glyph put in column mode takes no countdown draw.
  auto grid = Grid::Create(Quiet(), 1, 3);
  grid->PutGlyph(-1, 3, 0);
  MatrixRainCursor cursor;
  const auto found = Pass(*grid, cursor);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].state, GlyphState::Steady);
}

// The scan runs along each row from left to right and then goes to the next. It passes over glyph
// 0 without reporting it but still ages that cell, so four of the six cells are found and all six
// drop from 3 to 2.
TEST(GlyphRainGrid, EachCellIsVisitedOncePerPassThenTheScanEnds) {
  lv::ScriptedRandom script({});
  auto grid = Grid::Create(Quiet(0, 4), 3, 2);
  const uint32_t glyphs[2][3] = {{1, 0, 4}, {0, 2, 3}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) grid->Cell(c, r) = MakeCell(glyphs[r][c], 3, true);
  MatrixRainLayout layout;
  layout.left = 10;
  layout.top = 20;
  layout.halfWidth = 4;
  layout.halfHeight = 5;
  MatrixRainCursor cursor;
  const auto found = Pass(*grid, cursor, layout);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(cursor.visible, 4);
  const struct {
    int32_t c, r;
    uint32_t glyph;
  } expected[] = {{0, 0, 1}, {2, 0, 4}, {1, 1, 2}, {2, 1, 3}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(found[i].column, e.c);
    EXPECT_EQ(found[i].row, e.r);
    // The position is the centre of the cell, counted in half sizes: column 2 gives 10 + 4 * 5 =
    // 30 and row 1 gives 20 + 5 * 3 = 35.
    EXPECT_FLOAT_EQ(found[i].x, 10 + 4 * float(2 * e.c + 1));
    EXPECT_FLOAT_EQ(found[i].y, 20 + 5 * float(2 * e.r + 1));
    // Glyph 0 means empty, so glyph 1 owns the first slot of the strip and glyph 4 of 4 runs from
    // 0.75 to 1.
    EXPECT_FLOAT_EQ(found[i].v0, float(e.glyph - 1) * 0.25f);
    EXPECT_FLOAT_EQ(found[i].v1, float(e.glyph) * 0.25f);
    EXPECT_EQ(found[i].mask, 0xffffffffu);
  }
  // Every cell, empty or not, aged by one step.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Grid::CountdownOf(grid->Cell(c, r)), 2) << c << "," << r;
  // The pass is over: false at once, nothing more aged, the mask's alpha cleared.
  MatrixRainCellInfo info;
  // A caller that still draws with this info gets a transparent quad, because GlyphQuadColor
  // applies the mask to the alpha.
  EXPECT_FALSE(grid->NextVisibleCell(info, cursor, layout));
  EXPECT_EQ(info.mask, 0x00ffffffu);
  EXPECT_EQ(Grid::CountdownOf(grid->Cell(0, 0)), 2);
}

// The first visit takes the countdown from -2 to -1. The second still reports the glyph but clears
// it afterwards, so only the third pass finds nothing.
TEST(GlyphRainGrid, ANegativeCountdownFadesThenEmpties) {
  auto grid = Grid::Create(Quiet(), 1, 1);
  grid->Cell(0, 0) = MakeCell(2, -2, true);
  MatrixRainCursor cursor;
  auto found = Pass(*grid, cursor);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].state, GlyphState::Fading);
  found = Pass(*grid, cursor);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 0)), 0u);
  EXPECT_TRUE(Pass(*grid, cursor).empty());
}

// The changed bit gates both the ageing and the flicker. Without it, a countdown of -1 does not
// empty the cell and the flicker bit causes no glyph draw.
TEST(GlyphRainGrid, AnUnchangedCellIsNotAged) {
  auto grid = Grid::Create(Quiet(), 1, 1);
  grid->Cell(0, 0) = MakeCell(2, -1, false, true);
  MatrixRainCursor cursor;
  lv::ScriptedRandom script({});
  EXPECT_EQ(Pass(*grid, cursor).size(), 1u);
  EXPECT_EQ(grid->Cell(0, 0), MakeCell(2, -1, false, true));
  EXPECT_EQ(script.DrawCount(), 0);
}

// A flicker takes draw % 4 with no 1 added, unlike a stream's draw % 4 + 1, so it can land on the
// empty glyph 0. From then on the scan neither reports the cell nor draws for it.
TEST(GlyphRainGrid, AFlickeringCellTakesANewGlyphEachVisitAndZeroEmptiesIt) {
  lv::ScriptedRandom script({3, 6, 4});
  auto grid = Grid::Create(Quiet(0, 4), 1, 1);
  grid->Cell(0, 0) = MakeCell(2, 0, true, true);
  MatrixRainCursor cursor;
  auto found = Pass(*grid, cursor);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].state, GlyphState::Head);  // a flickering cell draws as a head
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 0)), 3u);
  Pass(*grid, cursor);
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 0)), 2u);  // 6 % 4
  Pass(*grid, cursor);
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 0)), 0u);  // 4 % 4
  EXPECT_EQ(script.DrawCount(), 3);
  EXPECT_TRUE(Pass(*grid, cursor).empty());
  EXPECT_EQ(script.DrawCount(), 3);
}

// A normal write takes three draws: the glyph, the countdown (1 % 2 + 1 = 2) and the chance of a
// new delay. On a full grid only the last one remains, but the stream still moves down a row and
// uses up one of its remaining glyphs.
TEST(GlyphRainGrid, AFullGridMakesStreamsWriteEmptyCells) {
  for (bool full : {false, true}) {
    lv::ScriptedRandom script(full ? std::vector<int>{1} : std::vector<int>{6, 1, 1});
    auto grid = Grid::Create(Quiet(0, 4), 1, 4);
    grid->Stream(0) = {3, 0, 1};
    grid->Cell(0, 1) = MakeCell(2, 0, false);
    grid->StepStreams(full);
    EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 1)), full ? 0u : 3u);  // 6 % 4 + 1
    if (!full) {
      EXPECT_EQ(Grid::CountdownOf(grid->Cell(0, 1)), 2);
    }
    EXPECT_TRUE(grid->Cell(0, 1) & Grid::kChangedBit);
    EXPECT_EQ(grid->Stream(0).remaining, 2);
    EXPECT_EQ(grid->Stream(0).headRow, 2);
    EXPECT_EQ(script.DrawCount(), full ? 1 : 3);
  }
}

// While the delay is not yet 0, nothing is written and neither the head nor the remaining count
// moves. The chance of a new delay is drawn even so, and here the new value of 4 replaces the old
// 2.
TEST(GlyphRainGrid, StepsWaitOutTheDelayAndSometimesDrawANewOne) {
  lv::ScriptedRandom script({10, 3, 1});  // 10 % 10: a new delay of 3 + 1
  auto grid = Grid::Create(Quiet(), 1, 4);
  grid->Stream(0) = {3, 2, 0};
  grid->StepStreams(false);
  EXPECT_EQ(grid->Stream(0).delay, 4);
  EXPECT_EQ(grid->Stream(0).remaining, 3);
  EXPECT_EQ(grid->Stream(0).headRow, 0);
  EXPECT_EQ(grid->Cell(0, 0), 0u);
  EXPECT_EQ(script.DrawCount(), 3);
}

// A remaining count of 0 with a head inside the grid means erase. Two steps empty both rows, and
// the third finds the head past the end and leaves it there instead of counting on.
TEST(GlyphRainGrid, AnErasingStreamEmptiesCellsDownItsColumn) {
  lv::ScriptedRandom script({1, 1, 1});
  auto grid = Grid::Create(Quiet(), 1, 2);
  grid->Stream(0) = {0, 0, 0};
  grid->Cell(0, 0) = MakeCell(1, 0, false);
  grid->Cell(0, 1) = MakeCell(1, 0, false);
  for (int i = 0; i < 3; ++i) grid->StepStreams(false);
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 0)), 0u);
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 1)), 0u);
  EXPECT_EQ(grid->Stream(0).headRow, 2);  // stays past the last row
}

// Glyph values are capped at 255 while the picture keeps its 300 slots. Texture coordinates must
// therefore divide by 300, not 255, or the glyphs would be cut at the wrong heights.
TEST(GlyphRainGrid, GlyphValuesStopAt255AndSlotsStayOneNth) {
  EXPECT_EQ(lv::GlyphValueCount(0), 1u);
  EXPECT_EQ(lv::GlyphValueCount(3), 3u);
  EXPECT_EQ(lv::GlyphValueCount(255), 255u);
  EXPECT_EQ(lv::GlyphValueCount(300), 255u);
  // Each step takes glyph, countdown and delay chance. 254 % 255 + 1 gives the highest value, 255,
  // and a draw of 255 wraps round to 1.
  lv::ScriptedRandom script({254, 0, 1, 255, 0, 1});
  auto grid = Grid::Create(Quiet(0, 300), 1, 4);
  grid->Stream(0) = {2, 0, 0};
  grid->StepStreams(false);
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 0)), 255u);
  grid->StepStreams(false);
  EXPECT_EQ(Grid::GlyphOf(grid->Cell(0, 1)), 1u);  // 255 % 255 + 1
  // Empties the second glyph so that the pass reports only the one with value 255.
  grid->Cell(0, 1) = 0;
  MatrixRainCursor cursor;
  const auto found = Pass(*grid, cursor);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FLOAT_EQ(found[0].v0, 254.0f * (1.0f / 300.0f));
  EXPECT_FLOAT_EQ(found[0].v1, 255.0f * (1.0f / 300.0f));
}

// A count of n places n - 1 flickers at two draws each, and no more than there are cells. The 2 x
// 3 grid stops at 6 flickers, or 12 draws, so a huge stored count cannot make creation run long.
TEST(GlyphRainGrid, FlickerDrawsAreLimitedToTheCells) {
  const struct {
    int32_t flickerCount;
    int draws;
  } table[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 2}, {4, 6}, {7, 12}, {8, 12}, {2000000000, 12}};
  for (const auto& c : table) {
    MatrixRainSettings s = Quiet();
    s.flickerCount = c.flickerCount;
    lv::ScriptedRandom script({});
    auto grid = Grid::Create(s, 2, 3);
    EXPECT_EQ(script.DrawCount(), c.draws) << "flicker count " << c.flickerCount;
  }
}

// The count is height / width + 2 in whole numbers: 960 / 32 + 2 = 32, and 16 / 64 + 2 = 2. A
// width of 0 gives 1 without dividing.
TEST(GlyphRainGrid, GlyphCountOfAStripPicture) {
  EXPECT_EQ(lv::GlyphCountOfPicture(32, 960), 32u);
  EXPECT_EQ(lv::GlyphCountOfPicture(16, 16), 3u);
  EXPECT_EQ(lv::GlyphCountOfPicture(64, 16), 2u);
  EXPECT_EQ(lv::GlyphCountOfPicture(0, 0), 1u);  // a picture that failed to load
  EXPECT_EQ(lv::GlyphCountOfPicture(0, 50), 1u);
}

// ---------------------------------------------------------------- colours

MatrixRainCellInfo Cell(GlyphState state, int32_t row = 0, int32_t column = 0) {
  // Row comes before column here, the reverse of the grid's own Cell(column, row).
  MatrixRainCellInfo info;
  info.state = state;
  info.row = row;
  info.column = column;
  return info;
}

// Alpha is cut down to a whole number, not rounded: 0.5 * 255 = 127.5 gives 0x7f, and 0.25 * 255 =
// 63.75 gives 0x3f. With the map in use, a fading glyph takes its alpha from the map without a
// second halving, hence 0x7f and not 0x3f.
TEST(GlyphRainColour, ColourTable) {
  std::vector<float> map(256 * 256, 0.25f);
  map[76 * 256 + 89] = 0.5f;  // row 3 of 10, column 7 of 20: (256 * 3 / 10, 256 * 7 / 20)
  lv::GlyphColours plain;
  plain.brightness = 1.0f;
  plain.glyph = 0x00332211;  // COLORREF: red 0x11, green 0x22, blue 0x33
  plain.head = 0x00665544;
  lv::GlyphColours lit = plain;
  // Mode 1 is the one mode in this table that reads the luminance map; the rows for modes 0 and 2
  // get the plain colours.
  lit.backgroundMode = 1;
  lit.luminanceMap = map.data();
  lv::GlyphColours unlit = lit;
  unlit.luminanceMap = nullptr;
  lv::GlyphColours other = plain;
  other.backgroundMode = 2;
  lv::GlyphColours dim = plain;
  dim.brightness = lv::GlyphBrightness(50);
  MatrixRainCellInfo hidden = Cell(GlyphState::Steady);
  hidden.mask = 0x00ffffff;

  const struct {
    const char* what;
    // A reference, so the colour sets above must outlive the table.
    const lv::GlyphColours& colours;
    MatrixRainCellInfo info;
    uint32_t expected;
  } table[] = {
      {"steady", plain, Cell(GlyphState::Steady), 0xff112233},
      {"fading halves a", plain, Cell(GlyphState::Fading), 0x7f112233},
      {"head", plain, Cell(GlyphState::Head), 0xff445566},
      {"map under a steady glyph", lit, Cell(GlyphState::Steady, 3, 7), 0x7f112233},
      {"map under a fading glyph", lit, Cell(GlyphState::Fading, 3, 7), 0x7f112233},
      {"map elsewhere", lit, Cell(GlyphState::Steady, 0, 0), 0x3f112233},
      {"heads ignore the map", lit, Cell(GlyphState::Head, 3, 7), 0xff445566},
      {"no map reads white", unlit, Cell(GlyphState::Steady, 3, 7), 0xff112233},
      {"other modes", other, Cell(GlyphState::Fading), 0x7f112233},
      {"brightness 50", dim, Cell(GlyphState::Steady), 0x7f112233},
      {"after the last cell", plain, hidden, 0x00112233},
  };
  for (const auto& c : table) EXPECT_EQ(lv::GlyphQuadColor(c.colours, c.info, 10, 20), c.expected) << c.what;
}

// The setting works backwards: brightness is 1 - p / 100, and values outside 0 to 100 give 0. The
// colour conversion swaps the red and blue bytes and drops the top byte.
TEST(GlyphRainColour, BrightnessAndColourOrder) {
  const struct {
    int32_t p;
    float brightness;
  } table[] = {{0, 1.0f}, {50, 0.5f}, {100, 0.0f}, {150, 0.0f}, {-1, 0.0f}};
  for (const auto& c : table) EXPECT_FLOAT_EQ(lv::GlyphBrightness(c.p), c.brightness) << "p " << c.p;
  EXPECT_EQ(lv::ColorRefToRgb(0x00ccbbaa), 0x00aabbccu);
  EXPECT_EQ(lv::ColorRefToRgb(0xff0000ff), 0x00ff0000u);
}

// ---------------------------------------------------------------- luminance map

TEST(GlyphRainLuminance, LargePicturesAreAveragedOverEachCell) {
  // Each map cell covers 2 x 2 texels. The stripes put one white and one black column in every
  // cell, so averaging gives 0.5 where picking a single texel would give 0 or 1. The edge at x =
  // 256 falls exactly between cells 127 and 128, so no cell mixes the halves.
  std::vector<uint32_t> leftWhite(512 * 512), stripes(512 * 512);
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 512; ++x) {
      leftWhite[y * 512 + x] = x < 256 ? 0xffffffff : 0xff000000;
      stripes[y * 512 + x] = x % 2 ? 0xffffffff : 0xff000000;
    }
  const std::vector<float> a = lv::LuminanceMap256(leftWhite.data(), 512, 512, 512);
  const std::vector<float> b = lv::LuminanceMap256(stripes.data(), 512, 512, 512);
  ASSERT_EQ(a.size(), 256u * 256u);
  ASSERT_EQ(b.size(), 256u * 256u);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) {
      ASSERT_NEAR(a[y * 256 + x], x < 128 ? 1.0f : 0.0f, 1e-6f) << x << "," << y;
      ASSERT_NEAR(b[y * 256 + x], 0.5f, 1e-6f) << x << "," << y;
    }
}

TEST(GlyphRainLuminance, SmallPicturesTakeTheNearestTexel) {
  // Red = x, green = y, blue 0; a pitch wider than the picture.
  const uint32_t pitch = 104;
  // The padding beyond column 99 stays white, so a lookup that steps by the width instead of the
  // pitch, or runs into the padding, gives a wrong luminance.
  std::vector<uint32_t> pixels(pitch * 100, 0xffffffff);
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 100; ++x) pixels[y * pitch + x] = 0xff000000 | x << 16 | y << 8;
  const std::vector<float> map = lv::LuminanceMap256(pixels.data(), 100, 100, pitch);
  ASSERT_EQ(map.size(), 256u * 256u);
  // The texel is cell * 100 / 256, rounded down: cell 2 gives 0.78 and so 0, cell 3 gives 1.17 and
  // so 1, and cell 255 gives 99.6 and so 99, the last one.
  const struct {
    uint32_t cell, texel;
  } nearest[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {127, 49}, {128, 50}, {254, 99}, {255, 99}};
  for (const auto& row : nearest)
    for (const auto& col : nearest) {
      // Red carries the column and green the row, each with its own luminance weight, so swapped
      // axes or channels would show.
      const float expected = 0.299f * float(col.texel) / 255.0f + 0.587f * float(row.texel) / 255.0f;
      EXPECT_NEAR(map[row.cell * 256 + col.cell], expected, 1e-6f) << col.cell << "," << row.cell;
    }
}

// Null pixels or a width of 0 give an empty vector, which callers can tell from a real map. A
// single texel is enough to fill all 256 x 256 cells.
TEST(GlyphRainLuminance, NoPictureGivesNoMap) {
  EXPECT_TRUE(lv::LuminanceMap256(nullptr, 10, 10, 10).empty());
  const uint32_t one = 0xffffffff;
  EXPECT_TRUE(lv::LuminanceMap256(&one, 0, 1, 1).empty());
  EXPECT_EQ(lv::LuminanceMap256(&one, 1, 1, 1).size(), 256u * 256u);
}

}  // namespace
