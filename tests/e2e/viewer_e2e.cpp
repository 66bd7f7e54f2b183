// viewer_e2e.cpp: the lump viewer as a user meets it: opened from the menu
// with and without a WAD chosen, its list of lump names, a wall and a sprite
// drawn at twice their size and read back from the screen pixel by pixel in
// the palette's colours, lumps that draw nothing, OK and Cancel, and the
// WADs it cannot open or trust.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/common/wad_builder.h"
#include "tests/e2e/driver.h"

namespace {

typedef std::vector<std::string> Lines;

const char kOpenTitle[] = "Open Wad for  SFX view";
const char kOpenCaption[] = "Wad  SFX view";
const char kTemplateCaption[] = "Dialog";

// A picture as the test expects to see it: width x height indices.
struct Picture {
  int width, height;
  Bytes pixels;  // row by row
  int At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// 64 x 64 wall: byte k is column k / 64, row k % 64.
Bytes WallLump() {
  Bytes wall(4096);
  for (int k = 0; k < 4096; k++) wall[k] = (unsigned char)((k * 37 + (k / 64) * 11 + 2) & 0xFF);
  return wall;
}
Picture WallPicture(const Bytes& wall) {
  Picture p = {64, 64, Bytes(4096)};
  for (int k = 0; k < 4096; k++) p.pixels[(k % 64) * 64 + k / 64] = wall[k];
  return p;
}

// 12 x 16 sprite: column x holds a post of 4 pixels from row x % 5 and, for
// even columns, a post of 2 from row 12; column 3 is empty. What no post
// covers must show black (index 0).
const int kSpriteW = 12, kSpriteH = 16;
Bytes SpriteLump(Picture* picture) {
  picture->width = kSpriteW;
  picture->height = kSpriteH;
  picture->pixels.assign(kSpriteW * kSpriteH, 0);
  std::vector<Bytes> columns;
  for (int x = 0; x < kSpriteW; x++) {
    Bytes c;
    if (x != 3) {
      c.push_back((unsigned char)(x % 5));
      c.push_back(4);
      for (int k = 0; k < 4; k++) {
        unsigned char index = (unsigned char)(60 + 7 * x + k);
        c.push_back(index);
        picture->pixels[(x % 5 + k) * kSpriteW + x] = index;
      }
      if (x % 2 == 0) {
        c.push_back(12);
        c.push_back(2);
        for (int k = 0; k < 2; k++) {
          unsigned char index = (unsigned char)(180 + x + k);
          c.push_back(index);
          picture->pixels[(12 + k) * kSpriteW + x] = index;
        }
      }
    }
    c.push_back(0xFF);
    columns.push_back(c);
  }
  return ::SpriteLump(5, kSpriteW, kSpriteH, 0, 0, columns);
}

// 320 x 200, the largest that passes, and the picture it shows.
Bytes LargestSpriteLump(Picture* picture) {
  picture->width = 320;
  picture->height = 200;
  picture->pixels.assign(320 * 200, 0);
  Bytes lump = LargestSprite(0);
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) picture->pixels[y * 320 + x] = (unsigned char)((x % 16) * 16 + y);
  }
  return lump;
}

// 321 columns wide: fails the first sprite check.
Bytes TooWideLump() {
  Bytes lump = SpriteHeader(0, 321, 4, 0, 0);
  for (int x = 0; x < 321; x++) Put16(lump, 0);
  return lump;
}

// The palette the tool carries, read from its own resources.
Bytes ToolPalette() {
  Bytes palette;
  HMODULE exe = LoadLibraryExA(e2e::ToolPath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!exe) return palette;
  HRSRC info = FindResourceA(exe, MAKEINTRESOURCEA(IDR_PALETTE), "PAL");
  HGLOBAL data = info ? LoadResource(exe, info) : NULL;
  const unsigned char* bytes = data ? (const unsigned char*)LockResource(data) : NULL;
  if (bytes && SizeofResource(exe, info) >= 768) palette.assign(bytes, bytes + 768);
  FreeLibrary(exe);
  return palette;
}

COLORREF Colour(const Bytes& palette, int index) {
  return RGB(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
}

// The viewer, opened on a WAD.
class ViewerE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    palette = ToolPalette();
    ASSERT_EQ(768u, palette.size());
    ASSERT_TRUE(tool.Start()) << "zarntool.exe did not come up";
  }

  // Opens the viewer from the menu and chooses path; gives the dialog once
  // it shows with caption (null otherwise).
  HWND OpenViewer(const std::string& path, const char* caption) {
    tool.Command(IDM_VIEW_WAD);
    HWND open = tool.WaitDialog(kOpenTitle);
    if (!open || !e2e::ChooseFileInDialog(open, path)) return NULL;
    HWND viewer = NULL;
    e2e::WaitFor([&] {
      viewer = tool.WaitDialog(NULL, 100);
      return viewer && e2e::WindowText(viewer) == caption && GetDlgItem(viewer, IDC_VIEWER_SURFACE);
    });
    if (viewer && e2e::WindowText(viewer) != caption) return NULL;
    if (viewer) {
      list = GetDlgItem(viewer, IDC_VIEWER_LIST);
      surface = GetDlgItem(viewer, IDC_VIEWER_SURFACE);
    }
    return viewer;
  }

  // Selects item index as a click would and waits until the dialog has
  // handled it (a sent message is taken only once the drawing has returned).
  // Gives how long the drawing took in milliseconds.
  double Select(HWND viewer, int index) {
    LARGE_INTEGER freq, start, end;
    QueryPerformanceFrequency(&freq);
    SendMessageW(list, LB_SETCURSEL, (WPARAM)index, 0);
    QueryPerformanceCounter(&start);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(viewer, WM_COMMAND, MAKEWPARAM(IDC_VIEWER_LIST, LBN_SELCHANGE), (LPARAM)list,
                        SMTO_NORMAL, e2e::kWaitMs, &result);
    QueryPerformanceCounter(&end);
    SendMessageTimeoutW(viewer, WM_NULL, 0, 0, SMTO_NORMAL, e2e::kWaitMs, &result);
    return (double)(end.QuadPart - start.QuadPart) * 1000.0 / (double)freq.QuadPart;
  }

  // Screen point of drawing-surface client point (x, y).
  POINT OnSurface(int x, int y) { return e2e::ClientToScreenPoint(surface, x, y); }

  // Where the surface lies on the screen, taken once per comparison.
  struct Layout {
    POINT origin;  // screen point of the surface's client (0, 0)
    RECT client;
    RECT list;     // screen rectangle of the list box
    // Under Wine the list box reaches over the first picture columns: what
    // it covers is not the drawing's to show; and the drawing is clipped to
    // the surface's client area. Gives the screen point, or false.
    bool Visible(int x, int y, POINT* at) const {
      at->x = origin.x + x;
      at->y = origin.y + y;
      bool underlist = at->x >= list.left && at->x < list.right && at->y >= list.top && at->y < list.bottom;
      return !underlist && x >= client.left && x < client.right && y >= client.top && y < client.bottom;
    }
  };
  Layout TakeLayout() {
    Layout l = {OnSurface(0, 0), e2e::ClientRectOf(surface), e2e::WindowRectOf(list)};
    return l;
  }

  // The colour the erase leaves (the control's background brush, which is
  // not what its first paint shows there): a point of the erased rectangle
  // that no drawing reaches, clear of the frame the tab control paints
  // inside its client area. Take it after a first selection.
  COLORREF Background() {
    RECT client = e2e::ClientRectOf(surface);
    return e2e::ScreenPixel(OnSurface(client.right - 10, client.bottom - 10));
  }

  // Every screen pixel of the area the picture covers, 2 x width + 2 by
  // 2 x height + 2 from (130, 12), against the colour it must show: pixel
  // (x, y) as a 2 x 2 square, the last column and row 4 wide and high.
  // Gives the number of pixels that differ; checked counts those compared.
  int CompareDrawing(const Picture& p, int* checked, std::string* first) {
    Layout layout = TakeLayout();
    HDC screen = GetDC(NULL);
    int wrong = 0;
    *checked = 0;
    for (int sy = 0; sy < 2 * p.height + 2; sy++) {
      for (int sx = 0; sx < 2 * p.width + 2; sx++) {
        POINT at;
        if (!layout.Visible(130 + sx, 12 + sy, &at)) continue;
        int x = sx / 2 < p.width ? sx / 2 : p.width - 1;
        int y = sy / 2 < p.height ? sy / 2 : p.height - 1;
        COLORREF want = Colour(palette, p.At(x, y));
        COLORREF got = GetPixel(screen, at.x, at.y);
        (*checked)++;
        if (got != want) {
          if (wrong++ == 0) {
            char text[120];
            snprintf(text, sizeof(text), "screen (%d,%d) of picture (%d,%d): %06lx, not %06lx", sx,
                     sy, x, y, (unsigned long)got, (unsigned long)want);
            *first = text;
          }
        }
      }
    }
    ReleaseDC(NULL, screen);
    return wrong;
  }

  // Pixels of the rectangle (130, 12) + w x h that do not show background.
  int NotBackground(int w, int h, COLORREF background, int skipw = 0, int skiph = 0) {
    Layout layout = TakeLayout();
    HDC screen = GetDC(NULL);
    int wrong = 0;
    for (int sy = 0; sy < h; sy++) {
      for (int sx = 0; sx < w; sx++) {
        if (sx < skipw && sy < skiph) continue;
        POINT at;
        if (!layout.Visible(130 + sx, 12 + sy, &at)) continue;
        if (GetPixel(screen, at.x, at.y) != background) wrong++;
      }
    }
    ReleaseDC(NULL, screen);
    return wrong;
  }

  // Waits until the drawing shows on the screen and compares it.
  void ExpectDrawn(const Picture& p, const char* what) {
    int checked = 0, wrong = 0;
    std::string first;
    e2e::WaitFor([&] { return (wrong = CompareDrawing(p, &checked, &first)) == 0; }, 3000);
    EXPECT_EQ(0, wrong) << what << ": " << wrong << " of " << checked << " pixels; first " << first;
    RECT client = e2e::ClientRectOf(surface);
    int visible = std::min(2 * p.width + 2, (int)client.right - 130) *
                  std::min(2 * p.height + 2, (int)client.bottom - 12);
    EXPECT_GT(checked, visible / 2) << what;
  }

  e2e::Tool tool;
  Bytes palette;
  HWND list = NULL;
  HWND surface = NULL;
};

std::vector<TestLump> TestEntries(Picture* wall, Picture* sprite) {
  Bytes walllump = WallLump();
  *wall = WallPicture(walllump);
  Bytes spritelump = SpriteLump(sprite);
  Picture largest;
  return {{"WALL64", walllump},
          {"SPRITE", spritelump},
          {"EMPTY", Bytes()},
          {"WIDE321", TooWideLump()},
          {"EIGHTCHR", Bytes{1, 2, 3}},
          {"mixedCa", spritelump},
          {"BIG320", LargestSpriteLump(&largest)}};
}

TEST_F(ViewerE2e, NothingChosenMeansTheViewerNeverAppears) {
  tool.Command(IDM_VIEW_WAD);
  HWND open = tool.WaitDialog(kOpenTitle);
  ASSERT_NE(open, (HWND)NULL);
  ASSERT_TRUE(e2e::CancelDialog(open));
  ASSERT_TRUE(e2e::WaitGone(open));
  EXPECT_EQ(tool.WaitDialog(NULL, 1500), (HWND)NULL);
  EXPECT_TRUE(tool.NoDialogs());
  EXPECT_EQ(tool.LogLines(), (Lines{"Please select a task", ">_"}));
  EXPECT_EQ(tool.Close(), 0u);
}

TEST_F(ViewerE2e, ListsTheLumpsAndDrawsAWallThenASprite) {
  Picture wall, sprite;
  std::string path = e2e::ScratchPath("view1.wad");
  Bytes wad = BuildWad(TestEntries(&wall, &sprite), "IWAD");
  ASSERT_TRUE(e2e::WriteFileBytes(path, wad));
  HWND viewer = OpenViewer(path, kOpenCaption);
  ASSERT_NE(viewer, (HWND)NULL);
  EXPECT_EQ(e2e::ListBoxLines(list), (Lines{"WALL64", "SPRITE", "EMPTY", "WIDE321", "EIGHTCHR", "mixedCa", "BIG320"}));
  EXPECT_EQ(e2e::ListBoxCurSel(list), -1);

  double walltime = Select(viewer, 0);
  ExpectDrawn(wall, "wall");
  COLORREF background = Background();
  // The wall covers 130 x 130: right of it and below it the erase shows.
  EXPECT_EQ(e2e::ScreenPixel(OnSurface(130 + 130, 12 + 40)), background);
  EXPECT_EQ(e2e::ScreenPixel(OnSurface(130 + 40, 12 + 130)), background);

  // The sprite, selected as a click would; what the wall drew around the
  // sprite's smaller area has been erased.
  ASSERT_TRUE(e2e::SelectListBoxItem(list, 1));
  DWORD_PTR result = 0;
  SendMessageTimeoutW(viewer, WM_NULL, 0, 0, SMTO_NORMAL, e2e::kWaitMs, &result);
  ExpectDrawn(sprite, "sprite");
  int sw = 2 * kSpriteW + 2, sh = 2 * kSpriteH + 2;
  EXPECT_EQ(0, NotBackground(130, 130, background, sw, sh));
  // Uncovered pixels black: column 7 holds rows 2 to 5 only, and palette 0
  // is black.
  EXPECT_EQ(Colour(palette, 0), RGB(0, 0, 0));
  EXPECT_EQ(e2e::ScreenPixel(OnSurface(130 + 2 * 7, 12 + 2 * 8)), RGB(0, 0, 0));

  double spritetime = Select(viewer, 1);

  // The largest sprite, clipped to the surface: what shows of it is right.
  Picture largest;
  LargestSpriteLump(&largest);
  double largesttime = Select(viewer, 6);
  ExpectDrawn(largest, "320 x 200 sprite");
  printf("[ timing ] viewer drawing under Wine: 64 x 64 wall %.1f ms, 12 x 16 sprite %.1f ms, "
         "320 x 200 sprite %.1f ms\n", walltime, spritetime, largesttime);

  ASSERT_TRUE(e2e::ClickButton(viewer, IDOK));
  EXPECT_TRUE(e2e::WaitGone(viewer));
  EXPECT_TRUE(tool.NoDialogs());
  EXPECT_EQ(e2e::ReadFileBytes(path), wad);
  EXPECT_EQ(tool.LogLines(), (Lines{"Please select a task", ">_"}));
  EXPECT_EQ(tool.Close(), 0u);
}

TEST_F(ViewerE2e, LumpsThatFailLeaveOnlyTheErasedBackground) {
  Picture wall, sprite;
  std::string path = e2e::ScratchPath("view2.wad");
  // Any four characters head a WAD.
  Bytes wad = BuildWad(TestEntries(&wall, &sprite), "ZZ\x01z");
  ASSERT_TRUE(e2e::WriteFileBytes(path, wad));
  HWND viewer = OpenViewer(path, kOpenCaption);
  ASSERT_NE(viewer, (HWND)NULL);
  ASSERT_EQ(e2e::ListBoxLines(list).size(), 7u);
  const int failing[] = {3, 2, 4};  // too wide, size 0, 3 bytes
  for (int index : failing) {
    Select(viewer, 0);
    ExpectDrawn(wall, "wall before");
    COLORREF background = Background();
    Select(viewer, index);
    int wrong = -1;
    e2e::WaitFor([&] { return (wrong = NotBackground(130, 130, background)) == 0; }, 3000);
    EXPECT_EQ(0, wrong) << "lump " << index;
  }
  // The last entry shares the sprite's data under another name.
  Select(viewer, 5);
  ExpectDrawn(sprite, "shared sprite");

  ASSERT_TRUE(e2e::ClickButton(viewer, IDCANCEL));
  EXPECT_TRUE(e2e::WaitGone(viewer));
  EXPECT_EQ(e2e::ReadFileBytes(path), wad);
  EXPECT_EQ(tool.Close(), 0u);
}

TEST_F(ViewerE2e, AWadThatCannotBeOpenedForUpdateGivesTheEmptyDialog) {
  std::string path = e2e::ScratchPath("locked.wad");
  Picture wall, sprite;
  Bytes wad = BuildWad(TestEntries(&wall, &sprite), "IWAD");
  ASSERT_TRUE(e2e::WriteFileBytes(path, wad));
  // Held open here without sharing: the tool's open for update is refused.
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  HWND viewer = OpenViewer(path, kTemplateCaption);
  CloseHandle(lock);
  ASSERT_NE(viewer, (HWND)NULL);
  EXPECT_TRUE(tool.WaitLogEndsWith({"Opening of ZARN WAD file failed!", ">_"}));
  EXPECT_EQ(tool.LogLines(), (Lines{"Please select a task", "Opening of ZARN WAD file failed!", ">_"}));
  EXPECT_EQ(e2e::WindowText(viewer), kTemplateCaption);
  EXPECT_TRUE(e2e::ListBoxLines(list).empty());
  ASSERT_TRUE(e2e::ClickButton(viewer, IDOK));
  EXPECT_TRUE(e2e::WaitGone(viewer));
  EXPECT_EQ(e2e::ReadFileBytes(path), wad);
  EXPECT_EQ(tool.Close(), 0u);
}

TEST_F(ViewerE2e, ADamagedWadIsLoggedAndShowsTheEmptyDialog) {
  std::string path = e2e::ScratchPath("damaged.wad");
  Bytes wad = WadHeaderBytes(0x7FFFFFFF, 12);  // far more entries than the file holds
  wad.resize(60, 0);
  ASSERT_TRUE(e2e::WriteFileBytes(path, wad));
  HWND viewer = OpenViewer(path, kTemplateCaption);
  ASSERT_NE(viewer, (HWND)NULL);
  EXPECT_TRUE(tool.WaitLogEndsWith({"ZARN WAD file is damaged!", ">_"}));
  EXPECT_TRUE(e2e::ListBoxLines(list).empty());
  // Closing through the caption's close box ends it like Cancel.
  ASSERT_TRUE(e2e::PostClose(viewer));
  EXPECT_TRUE(e2e::WaitGone(viewer));
  EXPECT_EQ(e2e::ReadFileBytes(path), wad);
  EXPECT_EQ(tool.Close(), 0u);
}

}  // namespace
