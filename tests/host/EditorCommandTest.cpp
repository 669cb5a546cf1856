// `talvo editor`: the headless picture with its event scripts, the saved state, and bad use.

#include "host/OfflineHost.h"
#include "tests/host/CommandFixture.h"
#include "tests/host/StateFileValue.h"

#include <cairo.h>

#include <cmath>
#include <filesystem>

#include <fstream>
#include <unistd.h>

#ifndef TALVO_BUNDLE
#error "the editor command tests need the path of the bundle"
#endif

namespace
{
// A PNG's pixels as 0xAARRGGBB (premultiplied, as Cairo holds them; the editor's are opaque
// where it draws).
struct Picture
{
  // Width and height in pixels; both stay 0 when the PNG cannot be read, and px is then empty, so
  // a failed load shows up in the size assertions.
  int w = 0;
  int h = 0;
  // Row-major with one word per pixel, without any padding Cairo keeps at the ends of rows.
  std::vector<uint32_t> px;
  // The index is computed in size_t so that y*w cannot overflow int. There is no bounds check, so
  // callers must keep 0<=x<w and 0<=y<h.
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
};

// Copies the pixels out of a Cairo image surface. Cairo gives an error surface rather than null
// for a missing or unreadable file, so only the status decides whether anything is copied.
Picture Load(const std::string& path)
{
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
  {
    // Flush before touching the data directly, so that all pending drawing on the surface is in
    // memory.
    cairo_surface_flush(s);
    p.w = cairo_image_surface_get_width(s);
    p.h = cairo_image_surface_get_height(s);
    // Rows may be padded, so the stride is the number of bytes per row. The pixel at (x, y) starts
    // at y*stride + x*4, not at (y*w + x)*4.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        p.px.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
  }
  // The surface is destroyed on both paths, including the error surface, and px keeps its own
  // copy.
  cairo_surface_destroy(s);
  return p;
}

// A resource picture as the editor reads it beside the bundle: name at scale 1, "name@2x" at 2.
Picture Resource(const std::string& name, int scale)
{
  const std::string file = scale == 1 ? name + ".png" : name + "@2x.png";
  // The resources lie in the bundle's parent folder, not inside the bundle.
  return Load((std::filesystem::path(TALVO_BUNDLE).parent_path() / "Resources" / "TALVO" / file).string());
}

// How many pixels of the rectangle differ between two pictures of one size.
int Differing(const Picture& a, const Picture& b, int l, int t, int r, int bottom)
{
  // Counts exact word mismatches in the half-open rectangle [l, r) x [t, bottom). Both pictures
  // must cover it, because At does no checks.
  int n = 0;
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x)
      n += a.At(x, y) != b.At(x, y);
  return n;
}
} // namespace

// Adds state reading to the command fixture, whose Run, Path and Exists the tests below use.
class EditorCommand : public TalvoCommand
{
protected:
  // The value a state file gives a parameter, read back the way a host would.
  double StateValue(const std::string& file, int paramIdx) { return StateFileValue(Path(file), paramIdx); }
};

// Sizes and points are given in logical pixels and scaled. At scale 2 the picture is 1096x1040,
// and the button point (47,108) becomes pixel (94,216).
TEST_F(EditorCommand, APictureOfTheEditorAtScaleOneAndTwo)
{
  for (int scale : {1, 2})
  {
    SCOPED_TRACE(scale);
    const std::string png = "editor" + std::to_string(scale) + ".png";
    // Paths are single-quoted so that each stays one argument on the command line.
    const CommandResult r = Run("editor --png '" + Path(png) + "' --scale " + std::to_string(scale));
    ASSERT_EQ(r.status, 0) << r.errors;
    // Standard error must carry exactly the one line naming the file; any other message fails.
    EXPECT_EQ(r.errors, "talvo: wrote " + Path(png) + "\n") << "where it wrote, and nothing else";
    const Picture p = Load(Path(png));
    EXPECT_EQ(p.w, 548 * scale);
    EXPECT_EQ(p.h, 520 * scale);
    EXPECT_NE(p.At(47 * scale, 108 * scale) >> 24, 0u) << "the menu button";
    // Any alpha below 0xFF counts, so even a partly covered pixel fails the check.
    int transparent = 0;
    for (uint32_t px : p.px)
      transparent += (px >> 24) != 0xFF;
    EXPECT_EQ(transparent, 0) << "the background covers the editor";
  }
}

TEST_F(EditorCommand, ThePictureTellsTheBackgroundASwitchOnAndTheDimmedRouteButtonsApart)
{
  for (int s : {1, 2})
  {
    SCOPED_TRACE(s);
    const std::string scale = " --scale " + std::to_string(s);
    const std::string plainPng = "plain" + std::to_string(s) + ".png";
    const std::string soloPng = "solo" + std::to_string(s) + ".png";
    const std::string multiPng = "multi" + std::to_string(s) + ".png";
    // The picture with no script is the reference that the clicked pictures are compared with.
    ASSERT_EQ(Run("editor --png '" + Path(plainPng) + "'" + scale).status, 0);
    // A click on LF solo, and the pointer moved off so that no hover look remains.
    const CommandResult solo =
        Run("editor --png '" + Path(soloPng) + "'" + scale + " --do 'click 88,272; move 5,5'");
    ASSERT_EQ(solo.status, 0) << solo.errors;
    // Clicks are at logical points. "choose" picks an item of the open menu by its text.
    const CommandResult multi = Run("editor --png '" + Path(multiPng) + "'" + scale +
                                    " --do 'click 100,390; choose MultiChannel; move 5,5'");
    ASSERT_EQ(multi.status, 0) << multi.errors;
    const Picture plain = Load(Path(plainPng)), soloed = Load(Path(soloPng)),
                  multiChannel = Load(Path(multiPng));
    // The resources are loaded at the render's scale, so their pixels line up one to one with the
    // picture.
    const Picture background = Resource("background", s);
    const Picture soloStrip = Resource("lfsolo", s);
    const Picture routeStrip = Resource("chbutton", s);
    ASSERT_EQ(plain.w, 548 * s);
    ASSERT_EQ(plain.h, 520 * s);
    // The background must match the picture's size, or Differing and frameMatches would read past
    // its end.
    ASSERT_EQ(background.w, plain.w);
    ASSERT_EQ(background.h, plain.h);
    // An empty strip means its file did not load, and frameMatches would then compare nothing.
    ASSERT_GT(soloStrip.w, 0);
    ASSERT_GT(routeStrip.w, 0);

    // The background, as its file has it, where no control lies: the band names and row labels.
    EXPECT_EQ(Differing(plain, background, 0, 0, 30 * s, 120 * s), 0);
    // The row labels are checked in the soloed picture too, so the click must change nothing
    // there.
    EXPECT_EQ(Differing(plain, background, 0, 140 * s, 42 * s, 320 * s), 0);
    EXPECT_EQ(Differing(soloed, background, 0, 140 * s, 42 * s, 320 * s), 0);

    // A frame of a strip drawn at (x, y) logical: where the frame is opaque the picture has its
    // very pixels, or with weight a quarter of them over the background.
    const auto frameMatches =
        [&](const Picture& picture, const Picture& strip, int frames, int frame, int x, int y, double weight)
    {
      // Frames are stacked vertically in a strip. For example, a 60-row strip of 2 frames has
      // 30-row frames, and frame 2 starts at row 30.
      const int fh = strip.h / frames;
      int opaque = 0, off = 0;
      for (int j = 0; j < fh; ++j)
        for (int i = 0; i < strip.w; ++i)
        {
          const uint32_t fg = strip.At(i, (frame - 1) * fh + j);
          // Only fully opaque strip pixels are compared, because antialiased edges depend on how
          // the blend rounds.
          if ((fg >> 24) != 0xFF)
            continue;
          ++opaque;
          const uint32_t got = picture.At(x * s + i, y * s + j);
          const uint32_t bg = background.At(x * s + i, y * s + j);
          // Shifts 0, 8 and 16 take the blue, green and red bytes; alpha is left out.
          for (int shift : {0, 8, 16})
          {
            // The expected byte mixes strip and background by weight. At weight 0.25 with fg 200
            // and bg 40, want is 50 + 30 = 80.
            const double want = weight * ((fg >> shift) & 0xFF) + (1.0 - weight) * ((bg >> shift) & 0xFF);
            // A tolerance of 1.5 absorbs rounding in the blend and in premultiplication.
            if (std::abs(static_cast<double>((got >> shift) & 0xFF) - want) > 1.5)
            {
              // A pixel counts once, however many of its channels are off.
              ++off;
              break;
            }
          }
        }
      // Requiring more than 100 opaque pixels keeps a nearly empty frame from passing by having
      // nothing to compare.
      EXPECT_GT(opaque, 100);
      return off;
    };
    // The solo strip has two frames, 1 off and 2 on, both drawn at logical (43,230).
    EXPECT_EQ(frameMatches(plain, soloStrip, 2, 1, 43, 230, 1.0), 0) << "LF solo off";
    EXPECT_EQ(frameMatches(soloed, soloStrip, 2, 2, 43, 230, 1.0), 0) << "LF solo on after the click";
    // This check does not depend on the strip: the 90x72 logical area around the button must
    // change in more than 1000 pixels per scale squared.
    EXPECT_GT(Differing(plain, soloed, 43 * s, 230 * s, 133 * s, 302 * s), 1000 * s * s);

    // Five route buttons 94 logical pixels apart, all at y 325, drawn from frame 1 of a five-frame
    // strip.
    const int routeX[5] = {57, 151, 245, 339, 433};
    for (int x : routeX)
    {
      SCOPED_TRACE(x);
      // Without MultiChannel each button is blended at weight 0.25 over the background.
      EXPECT_EQ(frameMatches(plain, routeStrip, 5, 1, x, 325, 0.25), 0) << "a quarter of the opacity";
      EXPECT_EQ(frameMatches(multiChannel, routeStrip, 5, 1, x, 325, 1.0), 0)
          << "fully drawn in MultiChannel";
      // Each button's area is 62x20 logical pixels, from 325 to 345.
      EXPECT_GT(Differing(plain, multiChannel, x * s, 325 * s, (x + 62) * s, 345 * s), 300 * s * s);
    }
  }
}

// Each run starts a fresh editor, so each picture shows only the steps in its own script.
TEST_F(EditorCommand, ScriptStepsReachTheEditorBeforeThePictureIsTaken)
{
  ASSERT_EQ(Run("editor --png '" + Path("plain.png") + "'").status, 0);
  const CommandResult hover = Run("editor --png '" + Path("hover.png") + "' --do 'move 47,108'");
  ASSERT_EQ(hover.status, 0) << hover.errors;
  const CommandResult menu = Run("editor --png '" + Path("menu.png") + "' --do 'click 47,108'");
  ASSERT_EQ(menu.status, 0) << menu.errors;
  const CommandResult closed =
      Run("editor --png '" + Path("closed.png") + "' --do 'click 47,108; escape; move 47,108'");
  ASSERT_EQ(closed.status, 0) << closed.errors;
  const Picture plain = Load(Path("plain.png")), hovered = Load(Path("hover.png")),
                shown = Load(Path("menu.png")), gone = Load(Path("closed.png"));
  // The area 34..60 x 95..121 surrounds the menu button point (47,108).
  EXPECT_GT(Differing(plain, hovered, 34, 95, 60, 121), 20) << "the hover frame";
  // Hovering must leave the area away from the button untouched.
  EXPECT_EQ(Differing(plain, hovered, 100, 150, 300, 500), 0);
  EXPECT_GT(Differing(hovered, shown, 40, 130, 280, 500), 5000) << "the menu below the button";
  // After Escape, the pointer is moved back onto the button, so the picture must equal the hovered
  // one exactly; the menu leaves nothing behind.
  EXPECT_EQ(Differing(hovered, gone, 0, 0, 548, 520), 0) << "Escape closed it";
}

// Each choose closes the menu, so it is clicked open again before each item. Nested items are
// chosen one level at a time, with consecutive choose steps.
TEST_F(EditorCommand, MenuChoicesChangeTheStateAndTheScale)
{
  const CommandResult r = Run("editor --png '" + Path("big.png") + "' --state-out '" + Path("s.state") +
                              "' --do 'click 47,108; choose Tooltips; click 47,108; choose Enable Keyboard "
                              "Control; choose On; click 47,108; choose Fixed GUI Scale; choose 150%'");
  ASSERT_EQ(r.status, 0) << r.errors;
  const Picture p = Load(Path("big.png"));
  // 150% of 548x520 is 822x780.
  EXPECT_EQ(p.w, 822);
  EXPECT_EQ(p.h, 780);
  // The state is read back by parameter index: 1, then 29, then 0.
  EXPECT_EQ(StateValue("s.state", 1), 0.0) << "Toggle Tooltips";
  EXPECT_EQ(StateValue("s.state", 29), 1.0) << "Enable Keyboard Control";
  // GUI Scale is stored as the factor 1.5, not as a percentage.
  EXPECT_EQ(StateValue("s.state", 0), 1.5) << "GUI Scale";

  // The state opens the next editor at its scale; --scale overrides it.
  ASSERT_EQ(Run("editor --png '" + Path("again.png") + "' --state-in '" + Path("s.state") + "'").status, 0);
  // Without --scale, the width follows the saved 1.5: 822.
  EXPECT_EQ(Load(Path("again.png")).w, 822);
  ASSERT_EQ(
      Run("editor --png '" + Path("one.png") + "' --state-in '" + Path("s.state") + "' --scale 1").status, 0);
  EXPECT_EQ(Load(Path("one.png")).w, 548);
  // So does a host's "GUI Scale".
  ASSERT_EQ(Run("editor --png '" + Path("set.png") + "' --set 'GUI Scale=0.5'").status, 0);
  // 0.5 of 548 is 274.
  EXPECT_EQ(Load(Path("set.png")).w, 274);
}

// Menu items that would open windows or links instead print lines to standard error. The name
// given with --host shows in the About text.
TEST_F(EditorCommand, TheHeadlessEditorStartsNoProgramAndWritesWhatItWouldShow)
{
  const CommandResult r = Run("editor --png '" + Path("p.png") +
                              "' --host Reaper --do 'click 47,108; choose About ...; click 47,108; choose "
                              "Changelog ...; click 47,108; choose Check for update ...; wait 30'");
  ASSERT_EQ(r.status, 0) << r.errors;
  // Each line is searched for anywhere in standard error, so order and extra lines do not matter.
  EXPECT_NE(r.errors.find("About\nManufacturer: Quillmarsh\n"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("Host: Reaper\n"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("OpenURL: https://quillmarsh.example/products/TALVO#Changelog\n"),
            std::string::npos);
  EXPECT_NE(
      r.errors.find("OpenURL: https://quillmarsh.example/productversioncheck?product=TALVO&version=2.7.7\n"),
      std::string::npos);
}

// The two runs differ only in the wait, so any difference between the pictures comes from the time
// that passed.
TEST_F(EditorCommand, WaitLetsTheTooltipAppear)
{
  ASSERT_EQ(Run("editor --png '" + Path("moved.png") + "' --do 'move 47,108'").status, 0);
  const CommandResult r = Run("editor --png '" + Path("waited.png") + "' --do 'move 47,108; wait 700'");
  ASSERT_EQ(r.status, 0) << r.errors;
  const Picture moved = Load(Path("moved.png")), waited = Load(Path("waited.png"));
  EXPECT_GT(Differing(moved, waited, 0, 0, 548, 520), 100) << "the tooltip of the menu button";
  // The area stops at row 108, the pointer's row, and the button above it must not change.
  EXPECT_EQ(Differing(moved, waited, 34, 95, 60, 108), 0) << "the button itself is as it was";
}

// One script uses each step form with its optional parts: modifiers, right button, a drag step
// count, a signed wheel delta, text with spaces, and empty steps from ";;".
TEST_F(EditorCommand, EveryStepFormIsTaken)
{
  const CommandResult r =
      Run("editor --png '" + Path("all.png") +
          "' --do 'move 1,2; click 3.5,4 shift ctrl alt; click 5,6 right; dblclick 7,8; "
          "drag 10,10 20,30; drag 10,10 20,30 3; wheel 9,9 -1.5 shift ctrl; key q; key Q; "
          "type hi there; enter; escape; wait 0;;'");
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(Exists("all.png"));
  // From a file, one step a line.
  {
    // The inner scope closes the stream, so the script is flushed before the command reads it.
    std::ofstream script(Path("script.txt"));
    script << "click 47,108\nchoose Tooltips\n";
  }
  const CommandResult f = Run("editor --png '" + Path("f.png") + "' --state-out '" + Path("f.state") +
                              "' --do-file '" + Path("script.txt") + "'");
  ASSERT_EQ(f.status, 0) << f.errors;
  // The file's two lines toggle Tooltips just as the inline script does.
  EXPECT_EQ(StateValue("f.state", 1), 0.0);
}

TEST_F(EditorCommand, ABadStepIsBadUseAndNothingIsWritten)
{
  // The cases cover unknown verbs, missing or extra arguments, coordinates that are not numbers,
  // NaN or 1e9, repeated or unknown modifiers, drag step counts of 0 and 1001, a key of two
  // characters, waits of -5, 60001 and 1.5, and choose with no menu open or an item the menu
  // lacks.
  const char* const bad[] = {"clack 1,2",
                             "click",
                             "click 1",
                             "click a,b",
                             "click 1,2 middle",
                             "click 1,2 shift shift",
                             "click nan,2",
                             "click 1e9,2",
                             "move 1,2,3",
                             "move 1,2 3",
                             "dblclick 1,2 shift",
                             "drag 1,2",
                             "drag 1,2 3,4 0",
                             "drag 1,2 3,4 1001",
                             "drag 1,2 3,4 5 6",
                             "wheel 1,2",
                             "wheel 1,2 x",
                             "wheel 1,2 1 right",
                             "key",
                             "key ab",
                             "type",
                             "enter now",
                             "wait",
                             "wait -5",
                             "wait 60001",
                             "wait 1.5",
                             "choose",
                             "click 47,108; choose No Such Item",
                             "choose Tooltips"};
  for (const char* script : bad)
  {
    SCOPED_TRACE(script);
    const CommandResult r = Run("editor --png '" + Path("bad.png") + "' --state-out '" + Path("bad.state") +
                                "' --do '" + script + "'");
    // Status 2 marks bad use; a failure at run time gives 1 elsewhere in these tests.
    EXPECT_EQ(r.status, 2) << r.errors;
    EXPECT_NE(r.errors.find("talvo: "), std::string::npos);
    // Neither output may exist, so every step is checked before anything is written.
    EXPECT_FALSE(Exists("bad.png"));
    EXPECT_FALSE(Exists("bad.state"));
  }
}

TEST_F(EditorCommand, BadUseOfTheOptions)
{
  {
    // The file exists but is not a state, unlike none.state, which does not exist.
    std::ofstream state(Path("junk.state"));
    state << "not a state";
  }
  const std::string png = " --png '" + Path("o.png") + "'";
  // A script needs --png, --do and --do-file exclude each other, --scale needs a value within
  // range, --set needs a known parameter and an allowed value, and --state-out may not name the
  // picture.
  const std::string cases[] = {
      "editor --do 'move 1,1'",
      "editor --do-file '" + Path("none.txt") + "'",
      "editor" + png + " --do 'move 1,1' --do-file '" + Path("x.txt") + "'",
      "editor" + png + " --do-file '" + Path("none.txt") + "'",
      "editor" + png + " --scale 5",
      "editor" + png + " --scale 0.4",
      "editor" + png + " --scale two",
      "editor" + png + " --scale",
      "editor" + png + " --set 'No Such=1'",
      "editor" + png + " --set 'Dim Val=7'",
      "editor" + png + " --state-in '" + Path("none.state") + "'",
      "editor" + png + " --state-in '" + Path("junk.state") + "'",
      "editor" + png + " --state-out '" + Path("o.png") + "'",
      "editor" + png + " --state-out '" + Path("") + "'",
      "editor" + png + " --wrong 1",
      "editor" + png + " file.wav",
  };
  for (const std::string& c : cases)
  {
    SCOPED_TRACE(c);
    const CommandResult r = Run(c);
    EXPECT_EQ(r.status, 2) << r.errors;
    // Each bad option must stop the command before the picture is written.
    EXPECT_FALSE(Exists("o.png"));
  }
}

TEST_F(EditorCommand, AFileToWriteThatIsAFolderOrAPipeIsBadUseAndStaysAsItWas)
{
  // The new file would be renamed over the pipe, which a reader may be waiting on.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  // The link is refused as well, so the type of its target decides, not the name.
  ASSERT_EQ(symlink(Path("fifo").c_str(), Path("to-fifo").c_str()), 0);
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  const std::string png = "editor --png '" + Path("o.png") + "'";
  struct Case
  {
    std::string args;
    const char* said;
  };
  const Case kCases[] = {
      {"editor --png '" + Path("fifo") + "'", "is not a regular file"},
      {"editor --png '" + Path("to-fifo") + "'", "is not a regular file"},
      {png + " --state-out '" + Path("fifo") + "'", "is not a regular file"},
      {png + " --state-out '" + Path("to-fifo") + "'", "is not a regular file"},
      {"editor --png '" + Path("folder") + "'", "is a folder"},
      {png + " --state-out '" + Path("folder") + "'", "is a folder"},
  };
  for (const Case& c : kCases)
  {
    SCOPED_TRACE(c.args);
    const CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << r.errors;
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
    EXPECT_FALSE(Exists("o.png"));
    struct stat info;
    // lstat sees the link itself, so the fifo must still be a fifo and the link still a link, with
    // nothing renamed over either.
    ASSERT_EQ(lstat(Path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(lstat(Path("to-fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
  }
}

TEST_F(EditorCommand, WithoutADisplayTheWindowCannotOpen)
{
  // std::system runs this through a shell. env -u removes DISPLAY for this child only, and
  // standard error goes to a file because Run is not used.
  const std::string command = "env -u DISPLAY '" + std::string(TALVO_EXECUTABLE) + "' editor --state-out '" +
                              Path("w.state") + "' --data-home '" + Path("data") + "' 2>'" + Path("err.txt") +
                              "'";
  const int raw = std::system(command.c_str());
  // A child killed by a signal has no exit status, so this is checked before WEXITSTATUS.
  ASSERT_TRUE(WIFEXITED(raw));
  // 1, not 2: a missing display is a failure at run time, not bad use.
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  std::ifstream in(Path("err.txt"));
  const std::string errors{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(errors.find("DISPLAY is not set"), std::string::npos) << errors;
  // The message points to --png, which needs no window.
  EXPECT_NE(errors.find("--png"), std::string::npos) << errors;
  EXPECT_FALSE(Exists("w.state"));
}

TEST_F(EditorCommand, HasUIOffGivesNoEditor)
{
  {
    // A settings file with HasUI=0 under the test's data folder.
    std::filesystem::create_directories(Path("data/TALVO"));
    std::ofstream ini(Path("data/TALVO/plugin.ini"));
    ini << "HasUI=0\n";
  }
  const CommandResult r = Run("editor --png '" + Path("n.png") + "'");
  // Status 1 with nothing written: the option use is valid, but the plug-in has no editor to draw.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("offers no editor"), std::string::npos) << r.errors;
  EXPECT_FALSE(Exists("n.png"));
}
