// picture_e2e.cpp: both picture conversions on the real zarntool.exe: the
// menu command, the open-file dialog, the sprite header dialog (its six
// values, an edit, OK by Enter or button, Cancel by Esc or button) and the
// overwrite question, with the log and the output files checked exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/common/wad_builder.h"
#include "tests/e2e/driver.h"

namespace {

typedef std::vector<std::string> Lines;

const char kHeaderCaption[] = "ZARN Sprite patch_t info";
const char kQuestionCaption[] = "ZARN Converter info";

// The palette as the program carries it: resource "PAL" 134 of the exe.
Bytes ToolPalette() {
  Bytes palette;
  HMODULE exe = LoadLibraryExA(e2e::ToolPath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!exe) return palette;
  HRSRC found = FindResourceA(exe, MAKEINTRESOURCEA(IDR_PALETTE), "PAL");
  if (found) {
    const unsigned char* data = (const unsigned char*)LockResource(LoadResource(exe, found));
    DWORD size = SizeofResource(exe, found);
    if (data) palette.assign(data, data + size);
  }
  FreeLibrary(exe);
  return palette;
}

// The run-length rule, row by row, as a PCX reader expects it.
Bytes EncodeRows(const Bytes& picture, unsigned width, unsigned height) {
  Bytes out;
  for (unsigned y = 0; y < height; y++) {
    const unsigned char* row = &picture[y * width];
    for (unsigned x = 0; x < width;) {
      unsigned run = 1;
      while (x + run < width && row[x + run] == row[x] && run < 63) run++;
      if (run > 1 || row[x] >= 0xC0) out.push_back((unsigned char)(0xC0 + run));
      out.push_back(row[x]);
      x += run;
    }
  }
  return out;
}

// The whole PCX file the tool writes for this picture.
Bytes ExpectedPcx(const Bytes& picture, unsigned width, unsigned height) {
  static const unsigned char colours[48] = {0,  2,  3,  63, 65, 66, 48, 50, 51, 44, 46, 47,
                                            40, 42, 43, 37, 39, 40, 34, 36, 37, 31, 33, 34,
                                            29, 31, 32, 26, 28, 29, 23, 25, 26, 20, 22, 23,
                                            18, 20, 21, 15, 17, 18, 12, 14, 15, 9,  11, 12};
  Bytes file = {10, 5, 1, 8, 0, 0, 0, 0};
  Put16(file, width - 1);
  Put16(file, height - 1);
  Put16(file, width);
  Put16(file, height);
  file.insert(file.end(), colours, colours + 48);
  file.push_back(0);
  file.push_back(1);
  Put16(file, width);
  file.resize(128, 0);
  Bytes rows = EncodeRows(picture, width, height);
  file.insert(file.end(), rows.begin(), rows.end());
  file.push_back(0x0C);
  Bytes palette = ToolPalette();
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}

// A 3 x 4 sprite: column 0 a post at rows 1-2, column 1 empty, column 2 two
// posts given bottom first. origsize 7, leftoffset -2, topoffset 5.
Bytes SmallSprite() {
  return SpriteLump(7, 3, 4, -2, 5, {{1, 2, 0x20, 0x21, 0xFF}, {0xFF}, {3, 1, 0x40, 0, 1, 0x30, 0xFF}});
}
const Bytes kSmallPicture = {1, 1, 0x30, 0x20, 1, 1, 0x21, 1, 1, 1, 1, 0x40};

// A 3 x 2 PCX picture with rows 5 1 7 and 1 1 9, each pixel a run of one.
Bytes SmallPcx() {
  Bytes file(128, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[8] = 2;
  file[10] = 1;
  file[65] = 1;
  file[66] = 3;
  const unsigned char pixels[] = {5, 1, 7, 1, 1, 9};
  for (unsigned char p : pixels) {
    file.push_back(0xC1);
    file.push_back(p);
  }
  file.push_back(0x0C);
  file.resize(file.size() + 768, 0);
  return file;
}

const int kEditBoxes[6] = {IDC_EDIT_ORIGSIZE, IDC_EDIT_WIDTH,      IDC_EDIT_HEIGHT,
                           IDC_EDIT_LEFTOFFSET, IDC_EDIT_TOPOFFSET, IDC_EDIT_COLLUMNOFS};

Lines EditTexts(HWND dialog) {
  Lines texts;
  for (int id : kEditBoxes) texts.push_back(e2e::ControlText(dialog, id));
  return texts;
}

bool ReadOnly(HWND dialog, int id) {
  return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
}

// The header dialog's labels and buttons as the template gives them, the
// "{" label among them.
void ExpectHeaderLabels(HWND header) {
  const struct {
    int id;
    const char* text;
  } labels[] = {{IDC_LABEL_TYPEDEF, "typedef struct"}, {IDC_LABEL_ORIGSIZE, "origsize"},
                {IDC_LABEL_WIDTH, "width"},             {IDC_LABEL_HEIGHT, "height"},
                {IDC_LABEL_LEFTOFFSET, "leftoffset"},   {IDC_LABEL_TOPOFFSET, "topoffset"},
                {IDC_LABEL_COLLUMNOFS, "collumnofs[320]"}, {IDC_LABEL_PATCH_T, "} patch_t;"},
                {IDOK, "OK"},                           {IDCANCEL, "Cancel"}};
  EXPECT_TRUE(e2e::FindChild(header, "Static", "{"));
  for (const auto& label : labels) {
    EXPECT_EQ(e2e::ControlText(header, label.id), label.text) << label.id;
  }
}

class PictureE2e : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tool.Start()) << "zarntool.exe did not come up"; }

  // Runs a command up to its header dialog: the menu command, then the file
  // through the open-file dialog. Gives the header dialog or null.
  HWND OpenHeader(WORD command, const char* opentitle, const std::string& path) {
    tool.Command(command);
    HWND open = tool.WaitDialog(opentitle);
    if (!open || !e2e::ChooseFileInDialog(open, path)) return NULL;
    return tool.WaitDialog(kHeaderCaption);
  }
  // Waits for the overwrite question about path and answers it.
  void Answer(const std::string& path, int button) {
    HWND box = tool.WaitDialog(kQuestionCaption);
    ASSERT_TRUE(box) << "no overwrite question";
    EXPECT_EQ(e2e::MessageBoxText(box), "File '" + path + "' allready exists, overwrite?      ");
    ASSERT_TRUE(e2e::AnswerMessageBox(box, button));
  }
  // The log lines after the greeting, without the prompt line, once the
  // log ends with tail and the prompt.
  Lines LogAfterGreeting(const Lines& tail) {
    Lines wanted = tail;
    wanted.push_back(">_");
    EXPECT_TRUE(tool.WaitLogEndsWith(wanted)) << "log ends otherwise";
    Lines lines = tool.LogLines();
    if (!lines.empty() && lines.back() == ">_") lines.pop_back();
    if (!lines.empty() && lines.front() == "Please select a task") lines.erase(lines.begin());
    return lines;
  }
  e2e::Tool tool;
};

TEST_F(PictureE2e, SpriteToPcxWithHeaderDialogAndOverwriteQuestion) {
  std::string sprite = e2e::ScratchPath("ghost.zlf");
  std::string pcx = e2e::ScratchPath("ghost.PCX");
  e2e::DeleteFileIfThere(pcx);
  Bytes lump = SmallSprite();
  ASSERT_TRUE(e2e::WriteFileBytes(sprite, lump));
  const char* opentitle = "Open Zarn Sprite for converting to PCX";
  const Lines read = {"Opening " + sprite, "FileLength = 29 bytes", "Bytes read = 29 bytes",
                      "Zarn sprite read succesfully in", " "};
  const Lines converted = {"Sprite->width = 3 pixels", "Sprite->height = 4 pixels",
                           "Converting....."};
  const Lines saved = {"PCX saved as '" + pcx + "'", "Conversion done", " "};

  // First run: the six values, an edit, OK.
  HWND header = OpenHeader(IDM_SPRITE_TO_PCX, opentitle, sprite);
  ASSERT_TRUE(header) << "no header dialog";
  EXPECT_EQ(EditTexts(header), (Lines{"7", "3", "4", "-2", "5", "16"}));
  ExpectHeaderLabels(header);
  EXPECT_TRUE(ReadOnly(header, IDC_EDIT_WIDTH));
  EXPECT_TRUE(ReadOnly(header, IDC_EDIT_HEIGHT));
  EXPECT_TRUE(ReadOnly(header, IDC_EDIT_COLLUMNOFS));
  EXPECT_FALSE(ReadOnly(header, IDC_EDIT_ORIGSIZE));
  // Template position (0, 0): the dialog's client area starts at the
  // top-left corner of the main window's client area. Focus on OK.
  POINT inside = e2e::ClientToScreenPoint(header, 0, 0);
  POINT corner = e2e::ClientToScreenPoint(tool.Main(), 0, 0);
  EXPECT_EQ(inside.x, corner.x);
  EXPECT_EQ(inside.y, corner.y);
  EXPECT_EQ(e2e::FocusOf(header), GetDlgItem(header, IDOK));
  ASSERT_TRUE(e2e::SetControlText(header, IDC_EDIT_ORIGSIZE, "99"));
  ASSERT_TRUE(e2e::ClickButton(header, IDOK));
  Lines all = read;
  all.insert(all.end(), converted.begin(), converted.end());
  all.insert(all.end(), saved.begin(), saved.end());
  EXPECT_EQ(LogAfterGreeting(saved), all);
  // Header edits do not reach the picture of a sprite.
  Bytes expected = ExpectedPcx(kSmallPicture, 3, 4);
  EXPECT_EQ(e2e::ReadFileBytes(pcx), expected);

  // Second run: Esc cancels; nothing is asked or written.
  ASSERT_TRUE(e2e::WriteFileText(pcx, "keep me"));
  header = OpenHeader(IDM_SPRITE_TO_PCX, opentitle, sprite);
  ASSERT_TRUE(header);
  ASSERT_TRUE(e2e::MakeForeground(header));
  e2e::PressKey(VK_ESCAPE);
  ASSERT_TRUE(e2e::WaitGone(header));
  Lines tail = read;
  tail.push_back("Conversion aborted");
  Lines log = LogAfterGreeting(tail);
  EXPECT_EQ(Lines(log.end() - (long)tail.size(), log.end()), tail);
  EXPECT_TRUE(tool.NoDialogs());

  // Third run: OK, then No to the overwrite question.
  header = OpenHeader(IDM_SPRITE_TO_PCX, opentitle, sprite);
  ASSERT_TRUE(header);
  ASSERT_TRUE(e2e::ClickButton(header, IDOK));
  Answer(pcx, IDNO);
  tail = read;
  tail.insert(tail.end(), converted.begin(), converted.end());
  tail.push_back("Conversion aborted");
  log = LogAfterGreeting(tail);
  EXPECT_EQ(Lines(log.end() - (long)tail.size(), log.end()), tail);
  EXPECT_EQ(e2e::ReadFileBytes(pcx), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

  // Fourth run: Yes replaces the file.
  header = OpenHeader(IDM_SPRITE_TO_PCX, opentitle, sprite);
  ASSERT_TRUE(header);
  ASSERT_TRUE(e2e::ClickButton(header, IDOK));
  Answer(pcx, IDYES);
  tail = read;
  tail.insert(tail.end(), converted.begin(), converted.end());
  tail.insert(tail.end(), saved.begin(), saved.end());
  log = LogAfterGreeting(tail);
  EXPECT_EQ(Lines(log.end() - (long)tail.size(), log.end()), tail);
  EXPECT_EQ(e2e::ReadFileBytes(pcx), expected);
  EXPECT_EQ(e2e::ReadFileBytes(sprite), lump);
  EXPECT_EQ(tool.Close(), 0u);
}

// Another program holds the output that a conversion would replace: after
// Yes to the overwrite question the output cannot be created, and the log
// says so as for any output that cannot be created: "Error SafeOpenWrite!",
// "File write failure!" for each piece (a PCX: the 68 header bytes, the 60
// zero bytes, the rows, the 0x0C byte, the palette; a sprite: its one
// piece), "Conversion aborted". The output stays as it was, and no
// temporary file is left beside it.
TEST_F(PictureE2e, AnOutputHeldByAnotherProgramCannotBeCreated) {
  const struct {
    WORD command;
    const char* opentitle;
    const char* input;
    Bytes bytes;
    const char* output;
    Lines before;  // the lines before "Error SafeOpenWrite!", the input's path after "Opening "
    int pieces;
  } cases[] = {
      {IDM_SPRITE_TO_PCX, "Open Zarn Sprite for converting to PCX", "heldpcx.zlf", SmallSprite(),
       "heldpcx.PCX",
       {"FileLength = 29 bytes", "Bytes read = 29 bytes", "Zarn sprite read succesfully in", " ",
        "Sprite->width = 3 pixels", "Sprite->height = 4 pixels", "Converting....."},
       5},
      {IDM_PCX_TO_SPRITE, "Open PCX for converting to ZarnSprite", "heldzlf.pcx", SmallPcx(),
       "heldzlf.ZLF", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::string input = e2e::ScratchPath(c.input);
    std::string output = e2e::ScratchPath(c.output);
    ASSERT_TRUE(e2e::WriteFileBytes(input, c.bytes));
    ASSERT_TRUE(e2e::WriteFileText(output, "theirs"));
    Lines tail = {"Opening " + input};
    tail.insert(tail.end(), c.before.begin(), c.before.end());
    tail.push_back("Error SafeOpenWrite!");
    for (int piece = 0; piece < c.pieces; piece++) tail.push_back("File write failure!");
    tail.push_back("Conversion aborted");
    for (e2e::HeldFile::Share share : {e2e::HeldFile::kShareNone, e2e::HeldFile::kShareNoDelete}) {
      SCOPED_TRACE(share == e2e::HeldFile::kShareNone ? "no sharing" : "no delete sharing");
      e2e::HeldFile held;
      ASSERT_TRUE(held.Hold(output, share)) << output;
      HWND header = OpenHeader(c.command, c.opentitle, input);
      ASSERT_TRUE(header) << "no header dialog";
      ASSERT_TRUE(e2e::ClickButton(header, IDOK));
      Answer(output, IDYES);
      Lines log = LogAfterGreeting(tail);
      ASSERT_GE(log.size(), tail.size());
      EXPECT_EQ(Lines(log.end() - (long)tail.size(), log.end()), tail);
      ASSERT_TRUE(held.Release());
      EXPECT_EQ(e2e::ReadFileBytes(output), Bytes({'t', 'h', 'e', 'i', 'r', 's'}));
      EXPECT_FALSE(e2e::FileExists(output + ".zarn-part"));
    }
  }
  EXPECT_EQ(tool.Close(), 0u);
}

// A dangling Unix link at the PCX's name, which Wine shows as nothing: it
// is asked about all the same; No leaves nothing made where it points, and
// Yes replaces the link itself with the picture.
TEST_F(PictureE2e, ADanglingLinkAtTheOutputIsAskedAboutAndNeverWrittenThrough) {
  std::string sprite = e2e::ScratchPath("linked.zlf");
  std::string pcx = e2e::ScratchPath("linked.PCX");
  std::string target = e2e::ScratchPath("linked-target");
  ASSERT_TRUE(e2e::WriteFileBytes(sprite, SmallSprite()));
  ASSERT_TRUE(e2e::MakeUnixLink(target, pcx));
  const char* opentitle = "Open Zarn Sprite for converting to PCX";
  for (int button : {IDNO, IDYES}) {
    HWND header = OpenHeader(IDM_SPRITE_TO_PCX, opentitle, sprite);
    ASSERT_TRUE(header) << "no header dialog";
    ASSERT_TRUE(e2e::ClickButton(header, IDOK));
    Answer(pcx, button);
    Lines tail = {button == IDYES ? "Conversion done" : "Conversion aborted"};
    if (button == IDYES) tail.push_back(" ");
    LogAfterGreeting(tail);
    EXPECT_FALSE(e2e::FileExists(target)) << button;
  }
  EXPECT_EQ(e2e::ReadFileBytes(pcx), ExpectedPcx(kSmallPicture, 3, 4));
  EXPECT_EQ(tool.Close(), 0u);
}

// A wall has no header: what is typed into the dialog changes no pixel.
TEST_F(PictureE2e, WallEditsChangeNoPixel) {
  std::string wall = e2e::ScratchPath("wall.zlf");
  std::string pcx = e2e::ScratchPath("wall.PCX");
  e2e::DeleteFileIfThere(pcx);
  Bytes bytes(4096);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (unsigned char)(i < 64 ? i : (i * 7) / 5);
  ASSERT_TRUE(e2e::WriteFileBytes(wall, bytes));
  HWND header = OpenHeader(IDM_SPRITE_TO_PCX, "Open Zarn Sprite for converting to PCX", wall);
  ASSERT_TRUE(header);
  EXPECT_EQ(EditTexts(header), (Lines{"256", "770", "1284", "1798", "2312", "2826"}));
  // 0x0B0A typed, then Enter presses the default button.
  ASSERT_TRUE(e2e::SetControlText(header, IDC_EDIT_ORIGSIZE, "  2826xyz"));
  ASSERT_TRUE(e2e::MakeForeground(header));
  e2e::PressKey(VK_RETURN);
  const Lines saved = {"PCX saved as '" + pcx + "'", "Conversion done", " "};
  Lines expectedlog = {"Opening " + wall, "FileLength = 4096 bytes", "Bytes read = 4096 bytes",
                       "Zarn sprite read succesfully in", " ", "Warning: Wall type assumed"};
  expectedlog.insert(expectedlog.end(), saved.begin(), saved.end());
  EXPECT_EQ(LogAfterGreeting(saved), expectedlog);
  EXPECT_EQ(e2e::ReadFileBytes(pcx), ExpectedPcx(bytes, 64, 64));
  EXPECT_EQ(tool.Close(), 0u);
}

// A PCX whose data ends in its rows is no picture: one line, no header
// dialog, nothing written.
TEST_F(PictureE2e, PcxCutShortIsRefused) {
  std::string pic = e2e::ScratchPath("cut.pcx");
  std::string zlf = e2e::ScratchPath("cut.ZLF");
  e2e::DeleteFileIfThere(zlf);
  Bytes cut = SmallPcx();
  cut.resize(128 + 5);  // two pixels and the code byte of the third
  ASSERT_TRUE(e2e::WriteFileBytes(pic, cut));
  tool.Command(IDM_PCX_TO_SPRITE);
  HWND open = tool.WaitDialog("Open PCX for converting to ZarnSprite");
  ASSERT_TRUE(open);
  ASSERT_TRUE(e2e::ChooseFileInDialog(open, pic));
  const Lines tail = {"Opening " + pic, "Source PCX picture is cut short!"};
  Lines log = LogAfterGreeting(tail);
  EXPECT_EQ(Lines(log.end() - 2, log.end()), tail);
  EXPECT_TRUE(tool.NoDialogs());
  EXPECT_FALSE(e2e::FileExists(zlf));
  EXPECT_EQ(tool.Close(), 0u);
}

TEST_F(PictureE2e, PcxToSpriteWithHeaderDialogAndOverwriteQuestion) {
  std::string pic = e2e::ScratchPath("pic.pcx");
  std::string zlf = e2e::ScratchPath("pic.ZLF");
  e2e::DeleteFileIfThere(zlf);
  ASSERT_TRUE(e2e::WriteFileBytes(pic, SmallPcx()));
  const char* opentitle = "Open PCX for converting to ZarnSprite";
  const Lines saved = {"ZARN Sprite saved as '" + zlf + "'", "Conversion done", " "};

  // First run: three fields edited, the 16-bit wrap included.
  HWND header = OpenHeader(IDM_PCX_TO_SPRITE, opentitle, pic);
  ASSERT_TRUE(header) << "no header dialog";
  EXPECT_EQ(EditTexts(header), (Lines{"128", "3", "2", "0", "0", "16"}));
  ASSERT_TRUE(e2e::SetControlText(header, IDC_EDIT_ORIGSIZE, "-3"));
  ASSERT_TRUE(e2e::SetControlText(header, IDC_EDIT_LEFTOFFSET, "32768"));
  ASSERT_TRUE(e2e::SetControlText(header, IDC_EDIT_TOPOFFSET, "12abc"));
  ASSERT_TRUE(e2e::ClickButton(header, IDOK));
  Lines all = {"Opening " + pic};
  all.insert(all.end(), saved.begin(), saved.end());
  EXPECT_EQ(LogAfterGreeting(saved), all);
  const Bytes columns = {0x10, 0x00, 0x14, 0x00, 0x15, 0x00, 0x00, 0x01, 0x05,
                         0xFF, 0xFF, 0x00, 0x02, 0x07, 0x09, 0xFF, 0x00};
  Bytes edited = {0xFD, 0xFF, 0x03, 0x00, 0x02, 0x00, 0x00, 0x80, 0x0C, 0x00};
  edited.insert(edited.end(), columns.begin(), columns.end());
  EXPECT_EQ(e2e::ReadFileBytes(zlf), edited);

  // Second run: the Cancel button; the earlier lump stays.
  header = OpenHeader(IDM_PCX_TO_SPRITE, opentitle, pic);
  ASSERT_TRUE(header);
  EXPECT_EQ(EditTexts(header), (Lines{"128", "3", "2", "0", "0", "16"}));
  ASSERT_TRUE(e2e::ClickButton(header, IDCANCEL));
  Lines tail = {"Opening " + pic, "Conversion aborted"};
  Lines log = LogAfterGreeting(tail);
  EXPECT_EQ(Lines(log.end() - 2, log.end()), tail);
  EXPECT_EQ(e2e::ReadFileBytes(zlf), edited);

  // Third run: No keeps the earlier lump.
  header = OpenHeader(IDM_PCX_TO_SPRITE, opentitle, pic);
  ASSERT_TRUE(header);
  ASSERT_TRUE(e2e::ClickButton(header, IDOK));
  Answer(zlf, IDNO);
  log = LogAfterGreeting(tail);
  EXPECT_EQ(Lines(log.end() - 2, log.end()), tail);
  EXPECT_EQ(e2e::ReadFileBytes(zlf), edited);

  // Fourth run: unchanged header, Yes: the 27 bytes.
  header = OpenHeader(IDM_PCX_TO_SPRITE, opentitle, pic);
  ASSERT_TRUE(header);
  ASSERT_TRUE(e2e::ClickButton(header, IDOK));
  Answer(zlf, IDYES);
  tail = {"Opening " + pic};
  tail.insert(tail.end(), saved.begin(), saved.end());
  log = LogAfterGreeting(tail);
  EXPECT_EQ(Lines(log.end() - 4, log.end()), tail);
  Bytes plain = {0x80, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
  plain.insert(plain.end(), columns.begin(), columns.end());
  EXPECT_EQ(e2e::ReadFileBytes(zlf), plain);
  EXPECT_EQ(tool.Close(), 0u);
}

}  // namespace
