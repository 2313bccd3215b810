#include <gtest/gtest.h>

#include <string>

#include "shell/ScreensaverShell.h"
#include "support/DeviceFixture.h"

namespace {

struct CommandLineCase {
  const wchar_t* text;
  LONG mode;
  DWORD parent;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, GivesModeAndWindow) {
  const CommandLineCase& c = GetParam();
  DWORD parent = 12345;
  EXPECT_EQ(c.mode, ParseSaverCommandLine(c.text, &parent)) << lvtest::Narrow(c.text);
  EXPECT_EQ(c.parent, parent) << lvtest::Narrow(c.text);
}

const CommandLineCase kCases[] = {
    // No switch: the settings dialog.
    {L"saver.scr", kModeSettings, 0},
    {L"saver.scr ", kModeSettings, 0},
    {L"saver.scr plain words", kModeSettings, 0},
    {L"", kModeSettings, 0},
    // Every letter in both cases and with both switch characters.
    {L"saver.scr /c", kModeSettings, 0},
    {L"saver.scr -C", kModeSettings, 0},
    {L"saver.scr /p 1234", kModePreview, 1234},
    {L"saver.scr -P 1234", kModePreview, 1234},
    {L"saver.scr /s", kModeFullScreen, 0},
    {L"saver.scr -S", kModeFullScreen, 0},
    {L"saver.scr /t", kModeTest, 0},
    {L"saver.scr -T", kModeTest, 0},
    {L"saver.scr /a 77", kModePassword, 77},
    {L"saver.scr -A", kModePassword, 0},
    {L"saver.scr /r", kModeNothingR, 0},
    {L"saver.scr -R", kModeNothingR, 0},
    {L"saver.scr /n", kModeNothingN, 0},
    {L"saver.scr -N", kModeNothingN, 0},
    // Letters not in the table, and a switch at the very end, mean full screen.
    {L"saver.scr /x", kModeFullScreen, 0},
    {L"saver.scr /?", kModeFullScreen, 0},
    {L"saver.scr /", kModeFullScreen, 0},
    {L"saver.scr -", kModeFullScreen, 0},
    // Numbers after a blank, a colon or directly.
    {L"saver.scr -c:5678", kModeSettings, 5678},
    {L"saver.scr /p1234", kModePreview, 1234},
    {L"saver.scr /P:99", kModePreview, 99},
    {L"saver.scr /c  42 and more", kModeSettings, 42},
    {L"saver.scr /p 12x34", kModePreview, 12},
    // Without digits no window number.
    {L"saver.scr /p", kModePreview, 0},
    {L"saver.scr /p abc", kModePreview, 0},
    {L"saver.scr /c abc", kModeSettings, 0},
    // Numbers only after a, c and p.
    {L"saver.scr /s 1234", kModeFullScreen, 0},
    {L"saver.scr /t 55", kModeTest, 0},
    // Window handles are unsigned 32-bit numbers.
    {L"saver.scr /p 3000000000", kModePreview, 3000000000u},
    {L"saver.scr /p 4294967295", kModePreview, 4294967295u},
    {L"saver.scr /p 99999999999999", kModePreview, 4294967295u},
    // Program paths: a "-" inside a quoted path or before the first blank is not a switch.
    {L"\"C:\\my-saver\\saver.scr\" /t", kModeTest, 0},
    {L"\"C:\\my-saver\\saver.scr\"", kModeSettings, 0},
    {L"\"C:\\Program Files\\a-b\\saver.scr\" /p 8", kModePreview, 8},
    {L"C:\\my-saver\\saver.scr /a 12", kModePassword, 12},
    {L"C:\\my-saver\\saver.scr", kModeSettings, 0},
    {L"\"saver.scr\"/s", kModeFullScreen, 0},
    {L"\"C:\\unterminated-quote /s", kModeSettings, 0},
    // The first switch after the program name counts, wherever it is.
    {L"saver.scr some-thing /s", kModeTest, 0},
    {L"saver.scr /c 12 /p 34", kModeSettings, 12},
};

INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kCases));

TEST(CommandLine, MemberSetsParentWindow) {
  CScreensaverShell shell;
  EXPECT_EQ(kModePreview, shell.ParseCommandLine(L"x.scr /p 4000000000"));
  EXPECT_EQ(static_cast<UINT_PTR>(4000000000u), reinterpret_cast<UINT_PTR>(shell.parentWindow));
  EXPECT_EQ(kModeFullScreen, shell.ParseCommandLine(L"x.scr /s"));
  EXPECT_EQ(nullptr, shell.parentWindow);
}

TEST(PreviewHost, OnlyARealWindowHoldsThePreview) {
  HWND real = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, real);
  HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  EXPECT_TRUE(IsPreviewHost(real));
  EXPECT_FALSE(IsPreviewHost(nullptr));
  EXPECT_FALSE(IsPreviewHost(gone));
  EXPECT_FALSE(IsPreviewHost(GetDesktopWindow()));
  EXPECT_FALSE(IsPreviewHost(HWND_MESSAGE));
  DestroyWindow(real);
}

// The parsed number of the desktop or of the message-only parent makes no window.
TEST(PreviewHost, DesktopAndMessageParentMakeNoWindow) {
  const std::wstring desktop = std::to_wstring(reinterpret_cast<UINT_PTR>(GetDesktopWindow()));
  for (const std::wstring& number : {desktop, std::wstring(L"4294967293")}) {
    CScreensaverShell shell;
    shell.instance = GetModuleHandleW(nullptr);
    shell.mode = shell.ParseCommandLine((L"x.scr /p " + number).c_str());
    ASSERT_EQ(kModePreview, shell.mode);
    shell.EnumerateMonitors();
    EXPECT_EQ(E_FAIL, shell.CreateSaverWindows()) << lvtest::Narrow(number.c_str());
    EXPECT_EQ(nullptr, shell.firstSaverWindow);
    EXPECT_EQ(S_OK, shell.RunSaverLoop());  // ends at once
  }
}

}  // namespace
