/*
 * Turns an error code into a text and shows it, either in a message box or as a box moving across
 * the saver windows. The idle step loads the text, starts or moves the box in each monitor record
 * and invalidates the changed pixels; the resulting paint message leads back to PaintErrorBox,
 * which draws from the same record. Positions and speeds therefore live in the records, while one
 * clock gives all boxes the same time step.
 */
#include "shell/ErrorScreen.h"

#include <mmsystem.h>

#include "render/Truncation.h"

namespace {

struct ErrorTextRow {
  HRESULT code;
  UINT string;
};

// Searched from the top by ErrorStringId. E_FAIL shares its string with the generic text, so
// LoadErrorText returns false for it as for an unlisted code.
const ErrorTextRow kErrorTexts[] = {
    {E_FAIL, 2100},
    {static_cast<HRESULT>(0x82000001L), 2101},
    {static_cast<HRESULT>(0x82000007L), 2102},
    {static_cast<HRESULT>(0x8200000eL), 2103},
    {static_cast<HRESULT>(0x82000003L), 2104},
    {static_cast<HRESULT>(0x82000005L), 2105},
    {static_cast<HRESULT>(0x82000006L), 2106},
    {static_cast<HRESULT>(0x82000009L), 2107},
    {static_cast<HRESULT>(0x8200000bL), 2108},
    {static_cast<HRESULT>(0x8200000cL), 2109},
    {E_OUTOFMEMORY, 2110},
    {D3DERR_OUTOFVIDEOMEMORY, 2111},
    {static_cast<HRESULT>(0x8200000fL), 2112},
};

// The millisecond time of the previous error-screen step (one clock for all screens).
bool g_errorClockStarted = false;
DWORD g_errorClockTime = 0;

LONG Trunc(float v) { return lv::TruncToInt32(v); }

// The area a record's box moves in, in the window's client coordinates.
RECT ErrorArea(const CScreensaverShell& shell, const MonitorInfo& record, HWND window) {
  RECT area = {};
  if (shell.mode == kModeFullScreen) {
    // The record's rectangle is in screen coordinates, but painting needs client ones. For a
    // window at the corner of a monitor at {1920, 0, 3840, 1080} the result is {0, 0, 1920, 1080}.
    POINT topLeft = {record.rect.left, record.rect.top};
    POINT bottomRight = {record.rect.right, record.rect.bottom};
    ScreenToClient(window, &topLeft);
    ScreenToClient(window, &bottomRight);
    area = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  } else {
    GetClientRect(window, &area);
  }
  return area;
}

}  // namespace

UINT ErrorStringId(HRESULT code) {
  for (const ErrorTextRow& row : kErrorTexts)
    if (row.code == code) return row.string;
  return kGenericErrorString;
}

bool LoadErrorText(HINSTANCE exe, HRESULT code, wchar_t* buffer, UINT size) {
  const UINT id = ErrorStringId(code);
  // A size of 0 would make LoadStringW hand back a pointer instead of copying.
  if (buffer && size > 0) {
    // Emptied first, so a string that fails to load leaves an empty text.
    buffer[0] = 0;
    LoadStringW(exe, id, buffer, static_cast<int>(size));
  }
  return id != kGenericErrorString;
}

HRESULT ShowErrorMessageBox(CScreensaverShell& shell, HRESULT code) {
  wchar_t text[512] = {};
  shell.GetErrorText(code, text, 512);
  MessageBoxW(shell.firstSaverWindow, text, shell.title, MB_ICONERROR);
  return code;
}

void StartErrorBox(MonitorInfo& record, const RECT& area, bool preview) {
  if (preview) {
    record.errorBoxX = 0;
    record.errorBoxY = 0;
    record.errorBoxWidth = static_cast<float>(area.right - area.left);
    record.errorBoxHeight = static_cast<float>(area.bottom - area.top);
    // With no speed the preview box stays put; AnimateErrorBoxStep doesn't move it either.
    record.errorSpeedX = 0;
    record.errorSpeedY = 0;
    return;
  }
  record.errorBoxWidth = kErrorBoxWidth;
  record.errorBoxHeight = kErrorBoxHeight;
  // For an area of 1920 by 1080 the box starts at x = (1920 - 300) * 0.5 = 810 and y = 465, and
  // moves 192 pixels right and 54 down per second.
  record.errorBoxX = (static_cast<float>(area.left + area.right) - kErrorBoxWidth) * 0.5f;
  record.errorBoxY = (static_cast<float>(area.top + area.bottom) - kErrorBoxHeight) * 0.5f;
  record.errorSpeedX = static_cast<float>(area.right - area.left) / 10.0f;
  record.errorSpeedY = static_cast<float>(area.bottom - area.top) / 20.0f;
}

RECT ErrorBoxRect(const MonitorInfo& record) {
  return {Trunc(record.errorBoxX), Trunc(record.errorBoxY), Trunc(record.errorBoxX + record.errorBoxWidth),
          Trunc(record.errorBoxY + record.errorBoxHeight)};
}

bool MoveErrorBox(MonitorInfo& record, const RECT& area, float dt, RECT* oldRect, RECT* newRect) {
  const RECT before = ErrorBoxRect(record);
  const float left = static_cast<float>(area.left), right = static_cast<float>(area.right);
  const float top = static_cast<float>(area.top), bottom = static_cast<float>(area.bottom);
  // The sign of the speed is tested too, so a box already past an edge but heading back isn't
  // turned round again. With right = 1920, x = 1610, speed 192 and dt = 0.1 the box would end at
  // 1929.2, so the speed becomes -192 and x moves to 1590.8.
  if (record.errorBoxX + record.errorSpeedX * dt + record.errorBoxWidth > right && record.errorSpeedX > 0)
    record.errorSpeedX = -record.errorSpeedX;
  else if (record.errorBoxX + record.errorSpeedX * dt < left && record.errorSpeedX < 0)
    record.errorSpeedX = -record.errorSpeedX;
  if (record.errorBoxY + record.errorSpeedY * dt + record.errorBoxHeight > bottom && record.errorSpeedY > 0)
    record.errorSpeedY = -record.errorSpeedY;
  else if (record.errorBoxY + record.errorSpeedY * dt < top && record.errorSpeedY < 0)
    record.errorSpeedY = -record.errorSpeedY;
  record.errorBoxX = record.errorBoxX + record.errorSpeedX * dt;
  record.errorBoxY = record.errorBoxY + record.errorSpeedY * dt;
  const RECT after = ErrorBoxRect(record);
  if (oldRect) *oldRect = before;
  if (newRect) *newRect = after;
  // The float position keeps moves smaller than a pixel, so a false result loses no motion; it
  // only spares a repaint.
  return after.left != before.left || after.top != before.top;
}

MonitorInfo* FindErrorBoxRecord(MonitorInfo* records, UINT count, HWND window, HMONITOR windowMonitor) {
  // By window first: a test or preview window on a secondary monitor still belongs to record 0.
  for (UINT i = 0; i < count; ++i)
    if (window && records[i].window == window) return &records[i];
  // Reached only when no record owns the window.
  for (UINT i = 0; i < count; ++i)
    if (windowMonitor && records[i].monitor == windowMonitor) return &records[i];
  return nullptr;
}

void AnimateErrorBoxStep(CScreensaverShell& shell) {
  // The Direct3D devices go before the error screen takes over the windows with plain painting.
  // Once unitCount is 0 this is skipped.
  if (shell.errorPending && shell.unitCount > 0) shell.ReleaseRenderUnits();

  const DWORD now = timeGetTime();
  // The first step measures from itself, giving dt = 0 instead of the time since the system
  // started.
  if (!g_errorClockStarted) {
    g_errorClockStarted = true;
    g_errorClockTime = now;
  }
  // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32 ms, so dt
  // = 0.032.
  const float dt = static_cast<float>(now - g_errorClockTime) / 1000.0f;
  g_errorClockTime = now;

  // An empty text means it isn't loaded yet; later steps reuse the stored one.
  if (shell.errorText[0] == 0) shell.GetErrorText(shell.errorCode, shell.errorText, 400);

  const bool preview = shell.mode == kModePreview;
  const UINT count = shell.monitorCount < kMaxMonitors ? shell.monitorCount : kMaxMonitors;
  for (UINT i = 0; i < count; ++i) {
    MonitorInfo& record = shell.monitors[i];
    if (!record.window) continue;
    const RECT area = ErrorArea(shell, record, record.window);
    // A width of 0 marks a record whose box hasn't been started. EnumerateMonitorRecords zeroes
    // each record it fills, so its boxes begin in this state.
    if (record.errorBoxWidth == 0) {
      StartErrorBox(record, area, preview);
      if (preview) {
        InvalidateRect(record.window, nullptr, FALSE);
        UpdateWindow(record.window);
      }
      continue;
    }
    if (preview) continue;
    RECT oldRect, newRect;
    if (MoveErrorBox(record, area, dt, &oldRect, &newRect)) {
      // Both places are invalidated, the old one to turn black and the new one to show the box.
      // UpdateWindow then paints at once instead of waiting for the queue to empty.
      InvalidateRect(record.window, &oldRect, FALSE);
      InvalidateRect(record.window, &newRect, FALSE);
      UpdateWindow(record.window);
    }
  }
}

void PaintErrorBox(CScreensaverShell& shell, HWND window, HDC dc) {
  const UINT count = shell.monitorCount < kMaxMonitors ? shell.monitorCount : kMaxMonitors;
  MonitorInfo* record =
      FindErrorBoxRecord(shell.monitors, count, window, MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
  if (!record) return;

  const RECT box = ErrorBoxRect(*record);
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  RECT measured = box;
  // DT_CALCRECT only measures the wrapped text and draws nothing. DT_VCENTER works for single
  // lines only, so the top is computed: in a box from 465 to 615, text 40 high starts at (465 +
  // 615 - 40) / 2 = 520, with 55 pixels above and below.
  DrawTextW(dc, shell.errorText, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  const LONG textHeight = measured.bottom - measured.top;
  RECT textRect = box;
  textRect.top = (box.top + box.bottom - textHeight) / 2;
  DrawTextW(dc, shell.errorText, -1, &textRect, DT_WORDBREAK | DT_CENTER);

  // Black around the box: the monitor in full screen, the client area of the single window
  // (which may sit on another monitor than its record's).
  ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
  // The box is clipped out by now, so the black fill can't overwrite it or make its text flicker.
  const RECT area = ErrorArea(shell, *record, window);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
